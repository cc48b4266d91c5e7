// The lobby's link to the skin engine in Glazel.dll: its functions resolved
// by ordinal under their role names, and the engine handle (held by the
// application object for the program's life).
#pragma once

#include "outside/glazel/include/glazel.h"

#include <windows.h>

class CSkinEngine {
public:
    CSkinEngine() = default;
    CSkinEngine(const CSkinEngine&) = delete;
    CSkinEngine& operator=(const CSkinEngine&) = delete;
    ~CSkinEngine();

    // Loads the library and resolves every function; false (and nothing
    // kept) when the library or one of them is missing.
    bool Load(const char* libraryPath = "Glazel.dll");
    void Unload();
    bool IsLoaded() const { return m_module != nullptr; }

    // Start-up: the query callback with g_skinListeners, the engine, the
    // theme of the given Skin.xml, applied.
    bool Start(const char* skinXmlPath);
    // The first half of Start: the query callback and the engine, no theme.
    bool Create();
    // Switching: prepare, load, apply.
    void ChangeTheme(const char* skinXmlPath);
    // Last call, at exit.
    void Shutdown();

    void* GetHandle() const { return m_handle; }

    PFN_SkinEngineSetQueryCallback SkinEngineSetQueryCallback = nullptr;
    PFN_SkinEngineCreate SkinEngineCreate = nullptr;
    PFN_SkinEngineLoadTheme SkinEngineLoadTheme = nullptr;
    PFN_SkinEngineApplyTheme SkinEngineApplyTheme = nullptr;
    PFN_SkinEnginePrepareChange SkinEnginePrepareChange = nullptr;
    PFN_SkinEngineShutdown SkinEngineShutdown = nullptr;
    PFN_SkinEngineSkinWindow SkinEngineSkinWindow = nullptr;
    PFN_SkinEngineCreateControl SkinEngineCreateControl = nullptr;
    PFN_SkinEngineSkinScrollbars SkinEngineSkinScrollbars = nullptr;
    PFN_SkinEngineGetResourceText SkinEngineGetResourceText = nullptr;
    PFN_SkinEngineGetAttributes SkinEngineGetAttributes = nullptr;
    PFN_SkinEngineGetImageSource SkinEngineGetImageSource = nullptr;
    PFN_SkinEngineLoadImage SkinEngineLoadImage = nullptr;
    PFN_SkinEngineEnumThemes SkinEngineEnumThemes = nullptr;
    PFN_SkinEngineGetThemeInfo SkinEngineGetThemeInfo = nullptr;

private:
    void ForgetFunctions();

    HMODULE m_module = nullptr;
    void* m_handle = nullptr;
};
