/*
 * Binds the skin engine's DLL at run time and drives its life cycle. Load must succeed first, then
 * Create registers SkinQueryCallback and obtains the handle that the theme calls need; Start adds
 * the first theme and ChangeTheme replaces it later. Shutdown ends the engine and Unload releases
 * the library, in that order. m_module and m_handle record how far this has come, and the methods
 * test them before calling into the library.
 */
#include "shell/skin_engine.h"

#include "shell/skin_listener.h"

namespace {

template <typename Fn>
bool Resolve(HMODULE module, int ordinal, Fn& out)
{
    // The export is looked up by number: MAKEINTRESOURCEA packs the ordinal into the name
    // argument.
    out = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))));
    return out != nullptr;
}

}  // namespace

CSkinEngine::~CSkinEngine()
{
    Unload();
}

bool CSkinEngine::Load(const char* libraryPath)
{
    // A second call keeps the library already loaded, whatever path it is given.
    if (m_module)
        return true;
    HMODULE module = LoadLibraryA(libraryPath);
    if (!module)
        return false;
    // The chain stops at the first ordinal that is missing, so the pointers before it are set and
    // the later ones are still null.
    bool ok = Resolve(module, SKIN_ORD_SET_QUERY_CALLBACK, SkinEngineSetQueryCallback) &&
        Resolve(module, SKIN_ORD_CREATE, SkinEngineCreate) &&
        Resolve(module, SKIN_ORD_LOAD_THEME, SkinEngineLoadTheme) &&
        Resolve(module, SKIN_ORD_APPLY_THEME, SkinEngineApplyTheme) &&
        Resolve(module, SKIN_ORD_PREPARE_CHANGE, SkinEnginePrepareChange) &&
        Resolve(module, SKIN_ORD_SHUTDOWN, SkinEngineShutdown) &&
        Resolve(module, SKIN_ORD_SKIN_WINDOW, SkinEngineSkinWindow) &&
        Resolve(module, SKIN_ORD_CREATE_CONTROL, SkinEngineCreateControl) &&
        Resolve(module, SKIN_ORD_SKIN_SCROLLBARS, SkinEngineSkinScrollbars) &&
        Resolve(module, SKIN_ORD_GET_RESOURCE_TEXT, SkinEngineGetResourceText) &&
        Resolve(module, SKIN_ORD_GET_ATTRIBUTES, SkinEngineGetAttributes) &&
        Resolve(module, SKIN_ORD_GET_IMAGE_SOURCE, SkinEngineGetImageSource) &&
        Resolve(module, SKIN_ORD_LOAD_IMAGE, SkinEngineLoadImage) &&
        Resolve(module, SKIN_ORD_ENUM_THEMES, SkinEngineEnumThemes) &&
        Resolve(module, SKIN_ORD_GET_THEME_INFO, SkinEngineGetThemeInfo);
    if (!ok) {
        FreeLibrary(module);
        // Clears the pointers resolved before the failure, which now lead into a freed library.
        ForgetFunctions();
        return false;
    }
    // Set only once every function is resolved, so IsLoaded also means that all the pointers can
    // be called.
    m_module = module;
    return true;
}

void CSkinEngine::ForgetFunctions()
{
    SkinEngineSetQueryCallback = nullptr;
    SkinEngineCreate = nullptr;
    SkinEngineLoadTheme = nullptr;
    SkinEngineApplyTheme = nullptr;
    SkinEnginePrepareChange = nullptr;
    SkinEngineShutdown = nullptr;
    SkinEngineSkinWindow = nullptr;
    SkinEngineCreateControl = nullptr;
    SkinEngineSkinScrollbars = nullptr;
    SkinEngineGetResourceText = nullptr;
    SkinEngineGetAttributes = nullptr;
    SkinEngineGetImageSource = nullptr;
    SkinEngineLoadImage = nullptr;
    SkinEngineEnumThemes = nullptr;
    SkinEngineGetThemeInfo = nullptr;
}

void CSkinEngine::Unload()
{
    if (!m_module)
        return;
    // The engine's own shutdown is code in the library, so it has to run before FreeLibrary.
    if (m_handle)
        Shutdown();
    FreeLibrary(m_module);
    m_module = nullptr;
    ForgetFunctions();
}

bool CSkinEngine::Create()
{
    if (!m_module)
        return false;
    // Registered before the engine is created, so the callback is in place from the start.
    // SkinQueryCallback casts the context back to CSkinChangeBroadcaster, so the two must agree.
    SkinEngineSetQueryCallback(&SkinQueryCallback, &g_skinListeners);
    m_handle = SkinEngineCreate();
    return m_handle != nullptr;
}

bool CSkinEngine::Start(const char* skinXmlPath)
{
    // The return value reports only whether the engine was created.
    if (!Create())
        return false;
    SkinEngineLoadTheme(m_handle, skinXmlPath);
    SkinEngineApplyTheme(m_handle);
    return true;
}

void CSkinEngine::ChangeTheme(const char* skinXmlPath)
{
    if (!m_handle)
        return;
    SkinEnginePrepareChange();
    SkinEngineLoadTheme(m_handle, skinXmlPath);
    SkinEngineApplyTheme(m_handle);
}

void CSkinEngine::Shutdown()
{
    if (m_module && m_handle)
        SkinEngineShutdown();
    // Cleared so that a later Unload, or the destructor, does not shut the engine down twice.
    m_handle = nullptr;
}
