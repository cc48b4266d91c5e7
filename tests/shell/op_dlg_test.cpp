/*
 * Runs the progress box modally against a requester whose OnOwnerCall is the operation itself.
 * DoModal leads to one call with the operation's number; the answer goes to the given result
 * address, and the box ends with OK for zero and cancel otherwise. The requester samples the box's
 * state during that call, because its window is gone afterwards. Message boxes are diverted into a
 * list, so failure texts can be compared without showing anything.
 */
#include "shell/op_dlg.h"

#include "core/base/result_codes.h"
#include "res/shell_res.h"
#include "shell/lobby_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_boxes;

int CaptureBox(HWND, const char* text, const char* caption, UINT)
{
    g_boxes.push_back(std::string(caption) + "|" + text);
    return IDOK;
}

// A requester as the lobby's windows are: it numbers its operations, runs
// them in OnOwnerCall and shows a failure through ShowLobbyMessage.
class Requester : public COwnerCallback {
public:
    int answer = 0;
    std::vector<std::string> seen;

    int OnOwnerCall(int kind, int code, int param) override
    {
        seen.push_back(std::to_string(kind) + "/" + std::to_string(code) + "/" +
                       std::to_string(param));
        // Null when a test runs the box itself instead of through Run; the call is then recorded
        // but nothing is sampled.
        if (current) {
            visibleDuring = current->IsWindowVisible();
            textDuring = current->GetDlgItemText(IDC_OP_TEXT).GetString();
            attachedDuring = current->GetBroadcaster() == &g_skinListeners;
            CString key;
            BOOL skinIt = FALSE;
            // The key counts only if the box both answers the query and asks to be skinned.
            if (current->OnSkinQuery(SKIN_QUERY_NAME, current->m_hWnd, key, &skinIt) && skinIt)
                keyDuring = key.GetString();
        }
        return answer;
    }

    // Runs operation 15 with the given text; shows the failure.
    INT_PTR Run(const char* text, UINT show = 1)
    {
        COPProgressDlg dlg(nullptr);
        dlg.SetShowWindow(show);
        dlg.SetOperation(this, 15, text, &result);
        current = &dlg;
        INT_PTR ended = dlg.DoModal();
        current = nullptr;
        if (ended != IDOK)
            ShowLobbyMessage(
                nullptr,
                {"保存失败", static_cast<uint32_t>(result), MB_ICONINFORMATION, kLobbyCaption});
        return ended;
    }

    // Starts at a value that no case expects, so a result that was never written would show.
    int result = 12345;
    COPProgressDlg* current = nullptr;
    bool visibleDuring = false;
    bool attachedDuring = false;
    std::string textDuring;
    std::string keyDuring;
};

class OpProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_boxes.clear();
        previous = SetLobbyMessageBox(&CaptureBox);
    }
    void TearDown() override { SetLobbyMessageBox(previous); }
    LobbyMessageBoxFn previous = nullptr;
};

TEST_F(OpProgressTest, SuccessEndsWithOkAndWritesZero)
{
    Requester requester;
    EXPECT_EQ(IDOK, requester.Run("正在保存..."));
    // Kind 9, then the operation number given to SetOperation, then a zero parameter.
    EXPECT_EQ((std::vector<std::string>{"9/15/0"}), requester.seen);
    EXPECT_EQ(0, requester.result);
    EXPECT_TRUE(requester.visibleDuring);
    EXPECT_TRUE(requester.attachedDuring);
    EXPECT_EQ("正在保存...", requester.textDuring);
    EXPECT_EQ("SingleBorder.Dlg", requester.keyDuring);
    EXPECT_TRUE(g_boxes.empty());
    // The box has left the listener list by the time DoModal returns, so the list keeps no pointer
    // to it.
    EXPECT_EQ(0, g_skinListeners.GetCount());
}

TEST_F(OpProgressTest, FailuresEndWithCancelAndTheirTextIsShown)
{
    struct Case {
        int answer;
        const char* box;
    };
    // A timeout adds its own second line, -1 has no text and leaves the heading alone, and a
    // cancelled operation shows no box at all.
    const Case cases[] = {
        {static_cast<int>(LR_TIMEOUT), "Tev游戏|保存失败\n操作超时。"},
        {-1, "Tev游戏|保存失败"},
        {static_cast<int>(LR_CANCELLED), nullptr},
    };
    for (const auto& c : cases) {
        g_boxes.clear();
        Requester requester;
        requester.answer = c.answer;
        EXPECT_EQ(IDCANCEL, requester.Run("请稍候")) << c.answer;
        EXPECT_EQ(c.answer, requester.result);
        if (c.box) {
            ASSERT_EQ(1u, g_boxes.size());
            EXPECT_EQ(c.box, g_boxes[0]);
        } else {
            EXPECT_TRUE(g_boxes.empty());
        }
    }
}

TEST_F(OpProgressTest, HiddenBoxRunsTheOperationUnseen)
{
    Requester requester;
    // A show value of 0 hides the box, yet the operation runs once and its result still decides
    // how the box ends.
    EXPECT_EQ(IDOK, requester.Run("", 0));
    EXPECT_EQ(1u, requester.seen.size());
    EXPECT_FALSE(requester.visibleDuring);
    EXPECT_EQ("", requester.textDuring);
}

TEST_F(OpProgressTest, DefaultTextAndNoResultAddress)
{
    COPProgressDlg dlg(nullptr);
    EXPECT_EQ(CString("正在读取数据..."), dlg.GetText());
    Requester requester;
    // A null result address is allowed: the answer is not stored but still ends the box with OK.
    dlg.SetOperation(&requester, 2, "读取中", nullptr);
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ((std::vector<std::string>{"9/2/0"}), requester.seen);
}

// Regression: a box given no requester used to call through a null pointer.
TEST_F(OpProgressTest, NoRequesterEndsWithCancel)
{
    COPProgressDlg dlg(nullptr);
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
}

TEST_F(OpProgressTest, AnswersItsSkinKeyOnlyForItsOwnWindow)
{
    COPProgressDlg dlg(nullptr);
    CString text;
    // 7 is neither TRUE nor FALSE, so a written flag can be told from an untouched one. A name
    // query for another window writes FALSE, while the attributes query below leaves the 7.
    BOOL skinIt = 7;
    EXPECT_FALSE(dlg.OnSkinQuery(SKIN_QUERY_NAME, reinterpret_cast<HWND>(0x44), text, &skinIt));
    EXPECT_EQ(FALSE, skinIt);
    // The box has no window yet, so its own handle is null too; a null handle must still not count
    // as a match.
    EXPECT_FALSE(dlg.OnSkinQuery(SKIN_QUERY_NAME, nullptr, text, &skinIt));
    skinIt = 7;
    EXPECT_FALSE(dlg.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, dlg.m_hWnd, text, &skinIt));
    EXPECT_EQ(7, skinIt);
}

}  // namespace
