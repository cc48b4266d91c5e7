// The skin engine of Glazel.dll with the controls' part of the default
// theme loaded, for the whole test program.
#pragma once

#include "shell/skin_engine.h"
#include "shell/controls/skin_images.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/unique_name.h"

class CControlsThemeEnvironment : public ::testing::Environment {
public:
    static CSkinEngine& Engine()
    {
        static CSkinEngine engine;
        return engine;
    }
    void SetUp() override
    {
        std::string folder = testsupport::ProgramFolder();
        ASSERT_TRUE(Engine().Load((folder + "Glazel.dll").c_str()));
        ASSERT_TRUE(Engine().Start((folder + "SkinTheme\\basic\\Skin.xml").c_str()));
        SetSkinImageEngine(&Engine());
    }
    void TearDown() override
    {
        SetSkinImageEngine(nullptr);
        Engine().Shutdown();
        Engine().Unload();
    }
};
