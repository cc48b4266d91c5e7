// The Glazel controls' classes come with Glazel.dll, loaded for the whole
// test program as the lobby loads it.
#pragma once

#include "tests/support/unique_name.h"

#include <gtest/gtest.h>

#include <windows.h>

class CGlazelLoaded : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_module = LoadLibraryA((testsupport::ProgramFolder() + "Glazel.dll").c_str());
        ASSERT_NE(m_module, nullptr);
    }
    void TearDown() override { FreeLibrary(m_module); }

private:
    HMODULE m_module = nullptr;
};
