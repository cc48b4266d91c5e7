/*
 * Checks the path a skin value takes from XML to colour: ParseTheme or LoadThemeFile fills a
 * Theme, its maps are looked up by section key, FindAttribute picks one value out of the
 * bar-separated list, and ParseColour turns it into a COLORREF or gives back the caller's
 * fallback. The last test needs the skin file below the test program's folder.
 */
#include "outside/glazel/theme.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

TEST(GlazelTheme, ReadsSectionsTextsAndImages)
{
    glazel::Theme theme;
    ASSERT_TRUE(glazel::ParseTheme(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- a comment <section key=\"ignored\"/> -->\n"
        "<theme name=\"\xE8\x93\x9D\xE5\xA4\xA9\" preview=\"p.bmp\">\n"  // 蓝天 in UTF-8
        "  <default attributes=\"bkColor:010203\"/>\n"
        "  <section key=\"Lobby.Login.Dlg\" attributes=\"OtherColor:FF0000|ADBorder:00FF00\" "
        "text=\"a &amp; b\"/>\n"
        "  <section key=\"\" attributes=\"x:1\"/>\n"
        "  <image name=\"close\" file=\"close.bmp\"/>\n"
        "</theme>\n",
        theme));
    EXPECT_EQ("蓝天", theme.name);  // converted to code page 936
    EXPECT_EQ("p.bmp", theme.preview);
    EXPECT_EQ("bkColor:010203", theme.defaultAttributes);
    // The text holds three section tags, but the commented one and the one with an empty key must
    // leave no entry. The count comes before the lookups because operator[] would add a missing
    // key.
    ASSERT_EQ(1u, theme.attributes.size());
    EXPECT_EQ("OtherColor:FF0000|ADBorder:00FF00", theme.attributes["Lobby.Login.Dlg"]);
    EXPECT_EQ("a & b", theme.texts["Lobby.Login.Dlg"]);
    EXPECT_EQ("close.bmp", theme.images["close"]);
}

TEST(GlazelTheme, GbkFilesStayAsTheyAre)
{
    glazel::Theme theme;
    ASSERT_TRUE(glazel::ParseTheme("<?xml version=\"1.0\" encoding=\"GBK\"?><theme name=\"经典\"/>",
                                   theme));
    EXPECT_EQ("经典", theme.name);
    EXPECT_FALSE(glazel::ParseTheme("<skin name=\"x\"/>", theme));
}

TEST(GlazelTheme, AttributeLookupAndColours)
{
    EXPECT_EQ("00FF00", glazel::FindAttribute("a:1|bkColor:00FF00|c:", "bkColor"));
    // An empty value and an absent key both give an empty string.
    EXPECT_EQ("", glazel::FindAttribute("a:1|c:", "c"));
    EXPECT_EQ("", glazel::FindAttribute("a:1", "b"));
    // Digits run red, green, blue, while COLORREF keeps red in the low byte: 123456 becomes
    // 0x00563412.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), glazel::ParseColour("123456", 7));
    EXPECT_EQ(7u, glazel::ParseColour("12345", 7));
    EXPECT_EQ(7u, glazel::ParseColour("12345G", 7));
}

// The game-list pane hands these to the skinned game tree.
TEST(GlazelTheme, TheDefaultThemeColoursTheGameTree)
{
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string folder = exe;
    folder = folder.substr(0, folder.find_last_of('\\') + 1);
    glazel::Theme theme;
    ASSERT_TRUE(glazel::LoadThemeFile(folder + "SkinTheme\\basic\\Skin.xml", theme));
    const std::string pane = theme.attributes["Lobby.Content.LeftPane"];
    for (const char* key : {"treebkclr", "crItemSelBk", "ItemDefaultBk", "crItemHighLight",
                            "crInnerLine", "crSplitLine", "crText", "crSelText"}) {
        const std::string value = glazel::FindAttribute(pane, key);
        // CLR_INVALID is 0xFFFFFFFF, above any RGB value, so it can only be the fallback.
        EXPECT_NE(CLR_INVALID, glazel::ParseColour(value, CLR_INVALID)) << key << value;
    }
    EXPECT_EQ("2", glazel::FindAttribute(pane, "outlookmargin"));
    EXPECT_EQ("2", glazel::FindAttribute(pane, "bottomoffset"));
}

}  // namespace
