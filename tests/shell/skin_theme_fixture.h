// The skin engine of Glazel.dll with the controls' part of the default
// theme loaded, for the whole test program.
#pragma once

#include "shell/skin_engine.h"
#include "shell/controls/skin_images.h"

#include <gtest/gtest.h>

#include <string>

// The folder of the test program (build/bin), whatever the working folder.
inline std::string TestProgramFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    size_t slash = folder.find_last_of('\\');
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

class CControlsThemeEnvironment : public ::testing::Environment {
public:
    static CSkinEngine& Engine()
    {
        static CSkinEngine engine;
        return engine;
    }
    void SetUp() override
    {
        std::string folder = TestProgramFolder();
        ASSERT_TRUE(Engine().Load((folder + "\\Glazel.dll").c_str()));
        ASSERT_TRUE(Engine().Start((folder + "\\SkinTheme\\basic\\Skin.xml").c_str()));
        SetSkinImageEngine(&Engine());
    }
    void TearDown() override
    {
        SetSkinImageEngine(nullptr);
        Engine().Shutdown();
        Engine().Unload();
    }
};
