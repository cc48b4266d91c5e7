// The main frame's system command 0xF01F runs the skin manager over the
// program folder's themes and ends there; the choice lands in setting.ini.
#include "tests/lobby/skin_frame_fixture.h"

namespace {

const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);

using skinframe::FrameWithThemes;
using skinframe::ManagerDriver;

TEST_F(FrameWithThemes, SkinCommandRunsTheManagerAndStoresTheChoice)
{
    RECT before = m_frame.GetWindowRect();
    std::string caption;
    std::vector<std::string> items;
    std::string selected;
    bool owned = false;
    LRESULT result = RunSkinCommand([&](ManagerDriver& d) {
        char text[64] = {};
        GetWindowTextA(d.Window(), text, sizeof text);
        caption = text;
        owned = GetWindow(d.Window(), GW_OWNER) == m_frame.m_hWnd;
        items = d.Items();
        selected = d.Selected();
        d.Select("翡翠绿");
        d.Press(IDOK);
    });
    EXPECT_EQ(0, result);
    EXPECT_EQ("皮肤管理器", caption);
    EXPECT_TRUE(owned);
    EXPECT_EQ((std::vector<std::string>{"经典蓝", "翡翠绿"}), items);
    // Nothing stored yet: the frame reads "basic".
    EXPECT_EQ("经典蓝", selected);
    EXPECT_EQ("jade", StoredSkin());
    // Restored after the switch, and not moved: the command was not passed on.
    EXPECT_FALSE(m_frame.IsIconic());
    EXPECT_EQ(CRect(before), m_frame.GetWindowRect());

    // The next opening knows the stored theme.
    RunSkinCommand([&](ManagerDriver& d) {
        selected = d.Selected();
        d.Press(IDCANCEL);
    });
    EXPECT_EQ("翡翠绿", selected);
    EXPECT_EQ("jade", StoredSkin());
}

}  // namespace
