// The skin engine of Glazel.dll with the controls' part of the default
// theme loaded, for the whole test program.
#pragma once

#include "shell/skin_engine.h"
#include "shell/skin_images.h"

#include <gtest/gtest.h>

class CControlsThemeEnvironment : public ::testing::Environment {
public:
    static CSkinEngine& Engine()
    {
        static CSkinEngine engine;
        return engine;
    }
    void SetUp() override
    {
        ASSERT_TRUE(Engine().Load("Glazel.dll"));
        ASSERT_TRUE(Engine().Start("SkinTheme\\basic\\controls\\controls.xml"));
        SetSkinImageEngine(&Engine());
    }
    void TearDown() override
    {
        SetSkinImageEngine(nullptr);
        Engine().Shutdown();
        Engine().Unload();
    }
};
