// The download dialogs and the cancel question on a real display, fed by a
// session thread as the updater's session feeds them.
#include "tests/updater/dialogs/dialog_harness.h"

#include <commctrl.h>

#include <array>

namespace {

using dialogtest::BarPosition;
using dialogtest::BarUpper;
using dialogtest::CDialogHarness;
using dialogtest::Info;
using dialogtest::ItemText;
using dialogtest::OwnedWindow;
using dialogtest::PostClick;
using dialogtest::SendProgress;
using dialogtest::TextOf;
using testsupport::WaitUntil;

constexpr int kStage = 1007, kAddress = 1008, kFileBar = 1004, kRunBar = 1006, kHide = 1011;
constexpr int kCompactText = 1010, kCompactPicture = 1006, kPercent = 1016;
const char kUrl[] = "http://127.0.0.1/update/ddz/DDZGame.exe.zip";
const char kAtomName[] = "__DOWNLOAD_DIALOG_HOTKEY_NAME";

bool Visible(HWND window)
{
    return IsWindow(window) && IsWindowVisible(window);
}

// The question over the dialog, once it is up.
HWND WaitForQuestion(CDialogHarness& harness, HWND dialog)
{
    HWND question = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
        question = OwnedWindow(harness.UiThread(), dialog);
        return question != nullptr;
    }));
    return question;
}

WPARAM FirstEndOf(CDialogHarness& harness, HWND window)
{
    for (const auto& end : harness.DialogEnds())
        if (end.first == window)
            return end.second;
    return 0;
}

TEST(DownloadDialog, AnswersZeroOutsideASentMessage)
{
    CTestWindow caller;
    UPD_DOWNLOAD_INFO info = Info("斗地主", 1, 100);
    info.callerWindow = caller.Get();
    for (uint32_t style : {1u, 2u}) {
        UPD_DIALOG_REQUEST request = {nullptr, style};
        EXPECT_EQ(0, UpgradeDownloadDialog(&info, &request, caller.Get()));
        EXPECT_EQ(nullptr, request.dialog);
        EXPECT_EQ(nullptr, OwnedWindow(GetCurrentThreadId(), caller.Get()));
        EXPECT_TRUE(IsWindowEnabled(caller.Get()));
    }
}

TEST(DownloadDialog, FullDialogShowsTheFileAndTheRun)
{
    CDialogHarness harness;
    const char archive[] = "C:\\游戏\\TempDir\\DDZGame.exe.zip";
    const int32_t result = harness.RunDownload(Info("斗地主", 2, 3000), 1, [&](HWND dialog) {
        EXPECT_TRUE(WaitUntil([&] { return Visible(dialog); }));
        EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog; }));
        EXPECT_EQ(dialog, harness.SessionSawDialog());
        EXPECT_FALSE(IsWindowEnabled(harness.Caller()));
        EXPECT_EQ("自动更新 - 下载 斗地主 文件", TextOf(dialog));
        EXPECT_EQ("准备下载:", ItemText(dialog, kStage));
        EXPECT_EQ("未知", ItemText(dialog, kAddress));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kHide)));
        const HWND fileBar = GetDlgItem(dialog, kFileBar), runBar = GetDlgItem(dialog, kRunBar);
        EXPECT_EQ(0, BarUpper(fileBar));
        EXPECT_EQ(2, BarUpper(runBar));

        EXPECT_EQ(0, SendProgress(dialog, WM_UPD_PREPARE, kUrl, 0, 0));
        EXPECT_EQ(kUrl, ItemText(dialog, kAddress));
        // A resumed file: the bar starts at the bytes already there.
        EXPECT_EQ(0, SendProgress(dialog, WM_UPD_DOWNLOADING, kUrl, 1000, 200));
        EXPECT_EQ("正在下载:", ItemText(dialog, kStage));
        EXPECT_EQ(1000, BarUpper(fileBar));
        EXPECT_EQ(200, BarPosition(fileBar));
        EXPECT_EQ(0, SendProgress(dialog, WM_UPD_PROGRESS, kUrl, 0, 0));
        EXPECT_EQ(0, SendProgress(dialog, WM_UPD_FILE_DONE, kUrl, 0, 500));
        EXPECT_EQ(700, BarPosition(fileBar));
        EXPECT_EQ(0, BarPosition(runBar));
        dialogtest::SavePicture(dialog, "-1002");
        EXPECT_EQ(0, SendProgress(dialog, WM_UPD_FILE_DONE, kUrl, 1, 300));
        EXPECT_EQ(1000, BarPosition(fileBar));
        EXPECT_EQ(1, BarPosition(runBar));
        // A full bar counts its file once.
        EXPECT_EQ(0, SendProgress(dialog, WM_UPD_FILE_DONE, kUrl, 1, 0));
        EXPECT_EQ(1, BarPosition(runBar));

        // The next file starts from an empty bar; the same address in
        // other letters is not written again.
        std::string upper = kUrl;
        for (char& ch : upper)
            ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(0, SendProgress(dialog, WM_UPD_PREPARE, upper.c_str(), 0, 0));
        EXPECT_EQ("准备下载:", ItemText(dialog, kStage));
        EXPECT_EQ(kUrl, ItemText(dialog, kAddress));
        EXPECT_EQ(0, BarUpper(fileBar));
        EXPECT_EQ(0, BarPosition(fileBar));

        int32_t answer = 5;
        SendMessageA(dialog, WM_UPD_UNZIPPING, reinterpret_cast<WPARAM>(archive),
                     reinterpret_cast<LPARAM>(&answer));
        EXPECT_EQ(0, answer);
        EXPECT_EQ("正在解压:", ItemText(dialog, kStage));
        EXPECT_EQ(archive, ItemText(dialog, kAddress));

        SendMessageA(dialog, WM_UPD_RUN_DONE, 0, UPD_OK);
    });
    EXPECT_EQ(1, result);
    ASSERT_NE(nullptr, harness.SessionSawDialog());
    EXPECT_FALSE(IsWindow(harness.SessionSawDialog()));
    EXPECT_EQ(1u, FirstEndOf(harness, harness.SessionSawDialog()));
    EXPECT_TRUE(IsWindowEnabled(harness.Caller()));
    // The dialog was active: the activation goes back to the caller.
    EXPECT_EQ(harness.Caller(), GetActiveWindow());
}

// A parent that was disabled before stays disabled.
TEST(DownloadDialog, DisabledParentStaysDisabled)
{
    CDialogHarness harness;
    EnableWindow(harness.Caller(), FALSE);
    const int32_t result = harness.RunDownload(Info("斗地主", 1, 10), 2, [&](HWND dialog) {
        EXPECT_TRUE(WaitUntil([&] { return Visible(dialog); }));
        SendMessageA(dialog, WM_UPD_RUN_DONE, 0, UPD_ERR_SOCKET);
    });
    EXPECT_EQ(1, result);
    EXPECT_EQ(2u, FirstEndOf(harness, harness.SessionSawDialog()));
    EXPECT_FALSE(IsWindowEnabled(harness.Caller()));
}

// "否(&N)" leaves the run going with Cancel enabled; "是(&Y)" makes every
// later answer a cancel and disables Cancel; a failed run ends with 2.
TEST(DownloadDialog, CancelQuestionNoThenYes)
{
    CDialogHarness harness;
    const int32_t result = harness.RunDownload(Info("斗地主", 1, 1000), 1, [&](HWND dialog) {
        EXPECT_TRUE(WaitUntil([&] { return Visible(dialog); }));
        PostClick(dialog, IDCANCEL);
        HWND question = WaitForQuestion(harness, dialog);
        if (!question)
            return SendMessageA(dialog, WM_UPD_RUN_DONE, 0, UPD_CANCELLED), void();
        EXPECT_EQ("下载取消", TextOf(question));
        EXPECT_EQ("您确定取消 斗地主 升级文件的下载吗？", ItemText(question, 1010));
        EXPECT_EQ("是(&Y)", ItemText(question, IDOK));
        EXPECT_EQ("否(&N)", ItemText(question, IDCANCEL));
        EXPECT_NE(0, SendDlgItemMessageA(question, 1009, STM_GETICON, 0, 0));
        EXPECT_FALSE(IsWindowEnabled(dialog));
        dialogtest::SavePicture(question, "-1003");
        PostClick(question, IDCANCEL);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(question); }));
        EXPECT_EQ(0, SendProgress(dialog, WM_UPD_PROGRESS, kUrl, 0, 0));
        EXPECT_TRUE(IsWindowEnabled(dialog));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
        EXPECT_EQ(2u, FirstEndOf(harness, question));

        PostClick(dialog, IDCANCEL);
        question = WaitForQuestion(harness, dialog);
        PostClick(question, IDOK);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(question); }));
        EXPECT_EQ(1, SendProgress(dialog, WM_UPD_FILE_DONE, kUrl, 0, 10));
        EXPECT_EQ(1, SendProgress(dialog, WM_UPD_PREPARE, kUrl, 0, 0));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
        EXPECT_EQ(1u, FirstEndOf(harness, question));
        SendMessageA(dialog, WM_UPD_RUN_DONE, 0, UPD_CANCELLED);
    });
    EXPECT_EQ(1, result);
    EXPECT_EQ(2u, FirstEndOf(harness, harness.SessionSawDialog()));
}

// The run ending while the question is open closes it as "No" and ends the
// dialog.
TEST(DownloadDialog, RunEndingWhileTheQuestionIsOpen)
{
    CDialogHarness harness;
    HWND question = nullptr;
    const int32_t result = harness.RunDownload(Info("斗地主", 1, 1000), 2, [&](HWND dialog) {
        EXPECT_TRUE(WaitUntil([&] { return Visible(dialog); }));
        PostClick(dialog, IDCANCEL);
        question = WaitForQuestion(harness, dialog);
        SendMessageA(dialog, WM_UPD_RUN_DONE, 0, UPD_OK);
    });
    EXPECT_EQ(1, result);
    ASSERT_NE(nullptr, question);
    EXPECT_FALSE(IsWindow(question));
    EXPECT_EQ(2u, FirstEndOf(harness, question));
    EXPECT_EQ(1u, FirstEndOf(harness, harness.SessionSawDialog()));
    EXPECT_TRUE(IsWindowEnabled(harness.Caller()));
}

// Four download threads send while the question is open: each handler
// applies its bytes, then waits in a pump that dispatches the thread's
// messages (the idle message 0x036A excepted) and lets the question take
// its keys; all four are answered once the user has decided, with that
// decision: "是(&Y)" clicked, or Esc pressed (否).
TEST(DownloadDialog, SendersWaitForTheQuestionAndAllGetTheAnswer)
{
    const struct {
        bool escape;
        int32_t answer;
    } decisions[] = {{false, 1}, {true, 0}};
    for (const auto& decision : decisions) {
        SCOPED_TRACE(decision.escape ? "Esc" : "Yes");
        CDialogHarness harness;
        const int32_t result = harness.RunDownload(Info("斗地主", 4, 10000), 2, [&](HWND dialog) {
            EXPECT_TRUE(WaitUntil([&] { return Visible(dialog); }));
            PostClick(dialog, IDCANCEL);
            const HWND question = WaitForQuestion(harness, dialog);
            const HWND bar = GetDlgItem(dialog, kCompactPicture);
            constexpr int32_t kUnanswered = 77;
            std::array<std::atomic<int32_t>, 4> answers;
            std::array<std::atomic<bool>, 4> returned;
            std::vector<std::thread> senders;
            for (int i = 0; i < 4; ++i) {
                answers[i] = kUnanswered;
                returned[i] = false;
                senders.emplace_back([&, i] {
                    UPD_PROGRESS_ARGS args = {
                        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kUrl)),
                        static_cast<uint32_t>(i), static_cast<uint32_t>(100 * (i + 1))};
                    int32_t answer = kUnanswered;
                    SendMessageA(dialog, WM_UPD_FILE_DONE, reinterpret_cast<WPARAM>(&args),
                                 reinterpret_cast<LPARAM>(&answer));
                    answers[i] = answer;
                    returned[i] = true;
                });
            }
            // Every handler has applied its bytes once the bar shows them
            // all; reading the bar goes through the UI thread after them.
            EXPECT_TRUE(WaitUntil([&] { return BarPosition(bar) == 1000; }));
            EXPECT_EQ("完成10%", ItemText(dialog, kPercent));
            // The waiting pump drops the idle message and dispatches the
            // marker posted after it.
            PostMessageA(harness.Caller(), dialogtest::kIdleMessage, 0, 0);
            PostMessageA(harness.Caller(), dialogtest::kMarkerMessage, 0, 0);
            EXPECT_TRUE(WaitUntil([&] { return harness.Dispatched(dialogtest::kMarkerMessage); }));
            EXPECT_EQ(0, harness.Dispatched(dialogtest::kIdleMessage));
            for (int i = 0; i < 4; ++i) {
                EXPECT_FALSE(returned[i]) << "sender " << i;
                EXPECT_EQ(kUnanswered, answers[i]) << "sender " << i;
            }
            if (decision.escape) {
                PostMessageA(GetDlgItem(question, IDOK), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
                PostMessageA(GetDlgItem(question, IDOK), WM_KEYUP, VK_ESCAPE, 0xC0010001);
            } else {
                PostClick(question, IDOK);
            }
            const bool allAnswered =
                WaitUntil([&] { return returned[0] && returned[1] && returned[2] && returned[3]; });
            EXPECT_TRUE(allAnswered);
            if (!allAnswered)
                PostClick(question, IDOK);  // frees the senders so the case can end
            for (std::thread& sender : senders)
                sender.join();
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(decision.answer, answers[i]) << "sender " << i;
            EXPECT_TRUE(WaitUntil([&] { return !IsWindow(question); }));
            // The question goes before the dialog sets its button on the UI
            // thread, so the button's state is awaited too.
            const HWND cancel = GetDlgItem(dialog, IDCANCEL);
            EXPECT_TRUE(WaitUntil([&] {
                return (decision.answer == 0) == (IsWindowEnabled(cancel) != FALSE);
            })) << "cancel enabled " << (IsWindowEnabled(cancel) != FALSE);
            SendMessageA(dialog, WM_UPD_RUN_DONE, 0, UPD_CANCELLED);
        });
        EXPECT_EQ(1, result);
        EXPECT_EQ(2u, FirstEndOf(harness, harness.SessionSawDialog()));
        EXPECT_EQ(0, harness.Dispatched(dialogtest::kIdleMessage));
    }
}

// The compact dialog's percentage from 64-bit counts: 0 for a total of 0,
// totals over 4 GiB, done past the total; the bar's range within 31 bits.
TEST(DownloadDialog, CompactPercentage)
{
    struct Case {
        uint64_t total;
        uint32_t resumed;              // WM_UPD_DOWNLOADING's third
        std::vector<uint32_t> chunks;  // WM_UPD_FILE_DONE's thirds
        const char* percent;
    };
    const uint64_t gib = 1ull << 30;
    const Case cases[] = {
        {0, 0, {}, "完成0%"},
        {0, 0, {4096}, "完成0%"},
        {1000, 250, {}, "完成25%"},
        {1000, 250, {250, 499}, "完成99%"},
        {1000, 0, {600, 900}, "完成100%"},
        {5 * gib, 0, {0xFFFFFFFFu, 0x20000001u}, "完成90%"},  // 4.5 GiB
        {100000000, 0, {50000000}, "完成50%"},                // × 100 would pass 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "total " << c.total << ", " << c.percent);
        CDialogHarness harness;
        std::string text, firstPercent, finalPercent, skinKey, pictureKey;
        LRESULT skinAnswer = -1;
        int position = -1, upper = -1;
        harness.RunDownload(Info("欢乐斗地主", 1, c.total), 2, [&](HWND dialog) {
            EXPECT_TRUE(WaitUntil([&] { return Visible(dialog); }));
            text = ItemText(dialog, kCompactText);
            firstPercent = ItemText(dialog, kPercent);
            const UINT skinCheck = RegisterWindowMessageA("_SKIN_CHANGE_CHECK_MSG_");
            char key[64] = {};
            skinAnswer = SendMessageA(dialog, skinCheck, sizeof key, reinterpret_cast<LPARAM>(key));
            skinKey = key;
            const HWND bar = GetDlgItem(dialog, kCompactPicture);
            char barKey[64] = {};
            SendMessageA(bar, skinCheck, sizeof barKey, reinterpret_cast<LPARAM>(barKey));
            pictureKey = barKey;
            EXPECT_EQ(0, SendProgress(dialog, WM_UPD_DOWNLOADING, kUrl, 0, c.resumed));
            for (uint32_t chunk : c.chunks)
                EXPECT_EQ(0, SendProgress(dialog, WM_UPD_FILE_DONE, kUrl, 0, chunk));
            finalPercent = ItemText(dialog, kPercent);
            position = BarPosition(bar);
            upper = BarUpper(bar);
            if (c.total == 5 * gib)
                dialogtest::SavePicture(dialog, "-1006");
            if (IsWindowVisible(dialog))
                SendMessageA(dialog, WM_UPD_RUN_DONE, 0, UPD_OK);
        });
        EXPECT_EQ("正在下载 欢乐斗地主 文件...", text);
        EXPECT_EQ("完成0%", firstPercent);
        EXPECT_EQ(c.percent, finalPercent);
        EXPECT_EQ(0, skinAnswer);
        EXPECT_EQ("Lobby.EnterRoom.Dlg", skinKey);
        EXPECT_EQ("Lobby.EnterRoom.ProgressCtrl", pictureKey);
        EXPECT_GE(upper, 0);
        EXPECT_GE(position, 0);
        EXPECT_LE(position, upper);
        if (c.total > 0) {
            const double shown = static_cast<double>(position) / upper;
            uint64_t done = c.resumed;
            for (uint32_t chunk : c.chunks)
                done += chunk;
            const double real = std::min(1.0, static_cast<double>(done) / c.total);
            EXPECT_NEAR(real, shown, 0.001);
        }
    }
}

// Box 1011 hides the dialog behind Ctrl+F2 when the caller allows it; the
// hot key's message shows it again when allowed; destroying the dialog
// gives the hot key and its atom back.
TEST(DownloadDialog, HidesBehindTheHotKeyAndComesBack)
{
    CDialogHarness harness;
    ATOM atom = 0;
    bool takenWhileHidden = false;
    const int32_t result = harness.RunDownload(Info("斗地主", 1, 1000), 1, [&](HWND dialog) {
        EXPECT_TRUE(WaitUntil([&] { return Visible(dialog); }));
        const HWND box = GetDlgItem(dialog, kHide);
        auto checkTheBox = [&] {
            SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
            PostClick(dialog, kHide);
        };
        checkTheBox();
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); }));
        atom = GlobalFindAtomA(kAtomName);
        EXPECT_NE(0, atom);
        // Ctrl+F2 is taken system-wide while the dialog hides.
        takenWhileHidden = !RegisterHotKey(nullptr, 0x2345, MOD_CONTROL, VK_F2);
        if (!takenWhileHidden)
            UnregisterHotKey(nullptr, 0x2345);
        // Cancel asks nothing while hidden: the click is handled before the
        // hot key that follows it, and no question exists then.
        harness.showAllow = 0;
        PostClick(dialog, IDCANCEL);
        PostMessageA(dialog, WM_HOTKEY, atom, MAKELPARAM(MOD_CONTROL, VK_F2));
        EXPECT_TRUE(WaitUntil([&] { return harness.Queries().size() == 2; }));
        EXPECT_EQ(nullptr, OwnedWindow(harness.UiThread(), dialog, false));
        EXPECT_FALSE(IsWindowVisible(dialog));
        harness.showAllow = 1;
        PostMessageA(dialog, WM_HOTKEY, atom + 1, 0);  // not ours
        PostMessageA(dialog, WM_HOTKEY, atom, MAKELPARAM(MOD_CONTROL, VK_F2));
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog); }));
        EXPECT_EQ(BST_UNCHECKED, SendMessageA(box, BM_GETCHECK, 0, 0));
        EXPECT_EQ(0, GlobalFindAtomA(kAtomName));

        // Hidden again, then the run ends: the hot key goes with the dialog.
        checkTheBox();
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); }));
        EXPECT_NE(0, GlobalFindAtomA(kAtomName));
        SendMessageA(dialog, WM_UPD_RUN_DONE, 0, UPD_OK);
    });
    EXPECT_EQ(1, result);
    EXPECT_TRUE(takenWhileHidden);
    EXPECT_EQ(0, GlobalFindAtomA(kAtomName));
    EXPECT_TRUE(RegisterHotKey(nullptr, 0x2346, MOD_CONTROL, VK_F2));
    UnregisterHotKey(nullptr, 0x2346);

    const auto queries = harness.Queries();
    ASSERT_EQ(4u, queries.size());
    EXPECT_EQ(static_cast<UINT>(WM_UPD_HIDE_QUERY), queries[0].message);
    EXPECT_EQ(1, queries[0].allowPreset);
    EXPECT_EQ(131185u, queries[0].value);
    for (int i : {1, 2}) {
        EXPECT_EQ(static_cast<UINT>(WM_UPD_SHOW_QUERY), queries[i].message);
        EXPECT_EQ(1, queries[i].allowPreset);
        EXPECT_EQ(atom, queries[i].value);
    }
    EXPECT_EQ(static_cast<UINT>(WM_UPD_HIDE_QUERY), queries[3].message);
}

TEST(DownloadDialog, CallerRefusingToHideKeepsTheDialog)
{
    CDialogHarness harness;
    harness.hideAllow = 0;
    const int32_t result = harness.RunDownload(Info("斗地主", 1, 1000), 1, [&](HWND dialog) {
        EXPECT_TRUE(WaitUntil([&] { return Visible(dialog); }));
        const HWND box = GetDlgItem(dialog, kHide);
        SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
        PostClick(dialog, kHide);
        EXPECT_TRUE(WaitUntil([&] { return harness.Queries().size() == 1; }));
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }));
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(0, GlobalFindAtomA(kAtomName));
        SendMessageA(dialog, WM_UPD_RUN_DONE, 0, UPD_OK);
    });
    EXPECT_EQ(1, result);
}

}  // namespace
