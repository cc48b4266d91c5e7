/*
 * Checks which text, caption and flags a lobby result code turns into, and when no box appears at
 * all. The fixture swaps the message box function for one that records its arguments and returns a
 * preset button, so nothing waits for a user, and puts the previous function back afterwards. Each
 * test then calls ShowLobbyMessage and compares the recorded boxes and the returned value.
 */
#include "shell/lobby_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Shown {
    HWND parent;
    std::string text;
    std::string caption;
    UINT flags;
};

std::vector<Shown> g_shown;
int g_answer = IDOK;

int Capture(HWND parent, const char* text, const char* caption, UINT flags)
{
    // The strings are copied into the record, so it stays valid once the caller's buffers are
    // gone.
    g_shown.push_back({parent, text, caption, flags});
    return g_answer;
}

class LobbyMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_shown.clear();
        g_answer = IDOK;
        previous = SetLobbyMessageBox(&Capture);
    }
    void TearDown() override { SetLobbyMessageBox(previous); }
    LobbyMessageBoxFn previous = nullptr;
};

TEST_F(LobbyMessageTest, TextOfEachKindOfResult)
{
    struct Case {
        uint32_t code;
        const char* shown;  // null: no box at all
    };
    // Codes 0 and 0xFFFFFFFF leave the text as it is, and 4097 suppresses the box. The others add
    // a second line: a fixed sentence for 4103, an empty one for 4099, and the number itself for a
    // code such as 7.
    const Case cases[] = {
        {0xFFFFFFFFu, "进入房间失败"},
        {0, "进入房间失败"},
        {4097, nullptr},
        {4103, "进入房间失败\n操作超时。"},
        {4099, "进入房间失败\n"},
        {7, "进入房间失败\n错误代码:7。"},
    };
    for (const auto& c : cases) {
        g_shown.clear();
        int result = ShowLobbyMessage(reinterpret_cast<HWND>(0x1234),
                                      {"进入房间失败", c.code, MB_ICONINFORMATION, kLobbyCaption});
        if (!c.shown) {
            EXPECT_EQ(0, result) << c.code;
            EXPECT_TRUE(g_shown.empty()) << c.code;
            continue;
        }
        ASSERT_EQ(1u, g_shown.size()) << c.code;
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(c.shown, g_shown[0].text) << c.code;
        EXPECT_EQ("Tev游戏", g_shown[0].caption);
        EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), g_shown[0].flags);
        EXPECT_EQ(reinterpret_cast<HWND>(0x1234), g_shown[0].parent);
    }
}

TEST_F(LobbyMessageTest, CancelledShowsNothingWhateverTheText)
{
    EXPECT_EQ(0, ShowLobbyMessage(nullptr, {"", 4097, MB_OK, kLobbyCaption}));
    EXPECT_EQ(0,
              ShowLobbyMessage(nullptr,
                               {"删除好友？", 4097, MB_OKCANCEL | MB_ICONQUESTION, kLobbyCaption}));
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(LobbyMessageTest, TheButtonPressedIsReturned)
{
    g_answer = IDCANCEL;
    EXPECT_EQ(
        IDCANCEL,
        ShowLobbyMessage(
            nullptr, {"确定要删除该好友吗？", 0, MB_OKCANCEL | MB_ICONQUESTION, kLobbyCaption}));
    g_answer = IDNO;
    EXPECT_EQ(IDNO,
              ShowLobbyMessage(nullptr,
                               {"您已在其他房间中", 0, MB_YESNO | MB_ICONQUESTION, kLobbyCaption}));
    ASSERT_EQ(2u, g_shown.size());
    // MB_YESNO is 4 and MB_ICONQUESTION is 0x20, so the flags arrive unchanged as 0x24.
    EXPECT_EQ(static_cast<UINT>(0x24), g_shown[1].flags);
}

}  // namespace
