// The skin engine of Glazel.dll with a theme of known room attributes,
// written to a folder of the test process's own, for the whole test
// program.
#pragma once

#include "shell/controls/skin_images.h"
#include "shell/skin_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/unique_name.h"

// The list's columns: flag (hex), width, title. 0x4 and 0x40 are the
// pictures the player list leaves out.
constexpr char kRoomListColumns[] =
    "1,40,状态;2,120,昵称;4,30,头像;40,30,形象;20,70,等级;80,40,桌号;4000,40,状态值;10,60,豆";

class CRoomThemeEnvironment : public ::testing::Environment {
public:
    static CSkinEngine& Engine()
    {
        static CSkinEngine engine;
        return engine;
    }
    void SetUp() override
    {
        m_folder = testsupport::NewTempFolder("roomtheme");
        std::string xml = std::string(
            "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<theme name=\"房间测试\">\n"
            "<default attributes=\"bkColor:F0F0F0|textColor:000000\"/>\n"
            "<section key=\"Lobby.Room.ListCtrl\" text=\"") + kRoomListColumns +
            "\" attributes=\"defaultBk:101010|Owner:202020|player:303030|FRD:404040|"
            "selectBk:505050|defaulttext:606060|syscol:(font color = #010203)|"
            "NameCol:(font color = #040506)\"/>\n"
            "<section key=\"Lobby.Content.RoomRightPane\" attributes=\"bottomoffset:2|"
            "sysTextClr:FF0000|sysLinkClr:00FF00|coustomTextClr:0000FF\"/>\n"
            "<section key=\"Lobby.Content.SysmsgWnd\" attributes=\"bkColor:FFFFFF\"/>\n"
            "<section key=\"Lobby.Control.ChatWndEx\" text=\"bkColor:FFFFF0|textColor:000080\"/>\n"
            "</theme>\n";
        std::string path = m_folder + "Skin.xml";
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(xml.data(), 1, xml.size(), f);
        fclose(f);
        std::string program = testsupport::ProgramFolder();
        ASSERT_TRUE(Engine().Load((program + "Glazel.dll").c_str()));
        ASSERT_TRUE(Engine().Start(path.c_str()));
        SetSkinImageEngine(&Engine());
    }
    void TearDown() override
    {
        SetSkinImageEngine(nullptr);
        Engine().Shutdown();
        Engine().Unload();
        testsupport::RemoveFolderTree(m_folder);
    }

private:
    std::string m_folder;
};
