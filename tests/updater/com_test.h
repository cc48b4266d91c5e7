// Tests of the XML documents run with COM initialised on their thread.
#pragma once

#include <gtest/gtest.h>
#include <objbase.h>

class ComTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
};
