/*
 * These tests run real dialogs made from resource templates and check their results, data
 * exchange, ownership, visibility and the module their templates come from. A modal run blocks its
 * caller, so a ModalDriver is set up first; its function then runs inside DoModal, reads or
 * changes controls, and posts keys, clicks or ends the dialog so that DoModal can return. What it
 * sees goes into captured locals, which are compared after the run. Modeless dialogs return from
 * Create at once and are driven directly, and the test destroys them itself.
 */
#include "fx/app.h"
#include "fx/controls.h"
#include "fx/ddx.h"
#include "fx/dialog.h"

#include "tests/fx/fx_test_res.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs a function inside the next modal dialog, once it is up.
class ModalDriver {
public:
    // The hook keeps a pointer to this object, so a driver must be made before DoModal and outlive
    // the run. There is one hook at a time: a later driver takes over from an earlier one, and
    // destroying either clears the hook.
    explicit ModalDriver(std::function<void(CDialog*)> drive) : m_drive(std::move(drive))
    {
        CDialog::SetModalHook(&ModalDriver::Hook, this);
    }
    ~ModalDriver() { CDialog::SetModalHook(nullptr, nullptr); }
    int calls = 0;

private:
    static void Hook(CDialog* dialog, void* context)
    {
        auto* self = static_cast<ModalDriver*>(context);
        // Counted before the function runs, so 0 means that the dialog never got as far as the
        // hook.
        ++self->calls;
        self->m_drive(dialog);
    }
    std::function<void(CDialog*)> m_drive;
};

// What a click on the button sends to its dialog.
void Click(CDialog* dialog, int id)
{
    // Sent, not posted, so the dialog has finished handling the click when this returns. The
    // control's handle goes in lParam, as a real button's notification has it.
    SendMessageA(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)));
}

// Keys are posted because Enter and Escape become dialog commands in the message loop; a sent key
// would go straight to the control and pass the loop by. They wait in the queue until the driver's
// function has returned. The key-up's lParam sets bits 30 and 31, as a real release does.
void PostKey(HWND window, UINT key)
{
    PostMessageA(window, WM_KEYDOWN, key, 0);
    PostMessageA(window, WM_KEYUP, key, 0xC0000000);
}

class CSampleDlg : public CDialog {
public:
    CSampleDlg() : CDialog(IDD_SAMPLE) { }

    // The starting name, check state and index differ from the values the round-trip test enters
    // later, so a load or a save that did nothing would show.
    CString m_name = "李四";
    int m_agree = BST_CHECKED;
    int m_kind = 1;
    // Bound to the template's combo box by DDX_Control during the exchange. Its handle is null
    // again once the dialog is gone.
    CComboBox m_kindBox;
    std::vector<std::string> events;
    int applyClicks = 0;
    // What OnInitDialog returns. A test sets it to -1 to make the run fail during setup.
    BOOL initResult = TRUE;

    BOOL OnInitDialog() override
    {
        events.push_back("init");
        CDialog::OnInitDialog();
        return initResult;
    }

    // One function serves both directions: with m_bSaveAndValidate false the members go to the
    // controls, with it true the controls go to the members. The combo box has to be bound first,
    // as the lines after it use m_kindBox.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_SAMPLE_KIND, m_kindBox);
        // The items are added on a load only, and only into an empty list, so loading again
        // doesn't double them. They must be there before DDX_CBIndex selects one: index 1 doesn't
        // exist in an empty list.
        if (!dx->m_bSaveAndValidate && m_kindBox.GetCount() == 0) {
            m_kindBox.AddString("用户名");
            m_kindBox.AddString("用户ID");
        }
        DDX_Text(dx, IDC_SAMPLE_NAME, m_name);
        // Follows the exchange of the same field, so on a save it checks the text just read. On a
        // load it gives the edit control its limit, which the first test reads back as 8. The
        // limit counts bytes, and a Chinese character takes two of them.
        DDV_MaxChars(dx, m_name, 8);
        DDX_Check(dx, IDC_SAMPLE_AGREE, m_agree);
        DDX_CBIndex(dx, IDC_SAMPLE_KIND, m_kind);
    }

protected:
    int OnCreate(LPCREATESTRUCTA)
    {
        events.push_back("create");
        return static_cast<int>(Default());
    }
    void OnDestroy()
    {
        events.push_back("destroy");
        Default();
    }
    void OnApply() { ++applyClicks; }

    FX_DECLARE_MESSAGE_MAP()
};

// OnInitDialog and DoDataExchange are virtual overrides and need no entry here.
FX_BEGIN_MESSAGE_MAP(CSampleDlg, CDialog)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_BN_CLICKED(IDC_SAMPLE_APPLY, OnApply)
FX_END_MESSAGE_MAP()

TEST(DialogModal, LoadsControlsAndSavesThemBackOnEnter)
{
    CSampleDlg dlg;
    std::string labelSeen, nameSeen, kindSeen;
    // Neither starting value is one the test expects, so a hook that failed to fill them in would
    // be noticed.
    int agreeSeen = -1, limitSeen = 0;
    ModalDriver driver([&](CDialog* d) {
        labelSeen = d->GetDlgItemText(IDC_SAMPLE_LABEL).GetString();
        nameSeen = d->GetDlgItemText(IDC_SAMPLE_NAME).GetString();
        agreeSeen =
            static_cast<int>(SendDlgItemMessageA(d->m_hWnd, IDC_SAMPLE_AGREE, BM_GETCHECK, 0, 0));
        limitSeen = static_cast<int>(
            SendDlgItemMessageA(d->m_hWnd, IDC_SAMPLE_NAME, EM_GETLIMITTEXT, 0, 0));
        kindSeen = dlg.m_kindBox.GetLBText(dlg.m_kindBox.GetCurSel()).GetString();
        // These changes touch the controls only. The members keep their old values until Enter
        // leads to a save.
        d->SetDlgItemText(IDC_SAMPLE_NAME, "王五");
        SendDlgItemMessageA(d->m_hWnd, IDC_SAMPLE_AGREE, BM_SETCHECK, BST_UNCHECKED, 0);
        dlg.m_kindBox.SetCurSel(0);
        PostKey(d->GetDlgItem(IDC_SAMPLE_NAME), VK_RETURN);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(1, driver.calls);
    EXPECT_EQ("用户名：", labelSeen);
    EXPECT_EQ("李四", nameSeen);
    EXPECT_EQ(BST_CHECKED, agreeSeen);
    EXPECT_EQ(8, limitSeen);
    EXPECT_EQ("用户ID", kindSeen);
    EXPECT_EQ(CString("王五"), dlg.m_name);
    EXPECT_EQ(BST_UNCHECKED, dlg.m_agree);
    EXPECT_EQ(0, dlg.m_kind);
    // Comparing the whole list checks the order and also that each event came exactly once.
    EXPECT_EQ((std::vector<std::string>{"create", "init", "destroy"}), dlg.events);
    // The object outlives its window, and both handles must be null by then, not left pointing at
    // destroyed windows.
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    EXPECT_EQ(nullptr, dlg.m_kindBox.m_hWnd);
}

TEST(DialogModal, EscapeCancelsWithoutSaving)
{
    CSampleDlg dlg;
    ModalDriver driver([&](CDialog* d) {
        // The control holds the new text when Escape arrives, yet the member must still be the old
        // name: cancelling skips the save.
        d->SetDlgItemText(IDC_SAMPLE_NAME, "不保存");
        PostKey(d->GetDlgItem(IDC_SAMPLE_NAME), VK_ESCAPE);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(CString("李四"), dlg.m_name);
}

TEST(DialogModal, TextOverItsLimitKeepsTheDialogOpen)
{
    CSampleDlg dlg;
    ModalDriver driver([&](CDialog* d) {
        // An edit control's limit holds back typing, not text set by a program, so the long name
        // gets in and the save has to refuse it.
        d->SetDlgItemText(IDC_SAMPLE_NAME, "太长的用户名字");  // 14 bytes, limit 8
        // Enter is handled first and fails validation, which leaves the dialog open for the Escape
        // queued behind it. Had Enter closed the dialog, the result would be IDOK.
        PostKey(d->GetDlgItem(IDC_SAMPLE_NAME), VK_RETURN);
        PostKey(d->GetDlgItem(IDC_SAMPLE_NAME), VK_ESCAPE);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
}

TEST(DialogModal, ButtonsReachTheirMapEntries)
{
    CSampleDlg dlg;
    ModalDriver driver([&](CDialog* d) {
        // Two clicks give a count of 2 and leave the dialog open. The sample's own map has no
        // entry for IDOK, so that click is handled by the base class.
        Click(d, IDC_SAMPLE_APPLY);
        Click(d, IDC_SAMPLE_APPLY);
        Click(d, IDOK);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(2, dlg.applyClicks);
}

TEST(DialogModal, FirstEndDialogDecides)
{
    CSampleDlg dlg;
    // Starts as true, so the later check for false proves that the second call was made and
    // refused.
    bool second = true;
    ModalDriver driver([&](CDialog* d) {
        // The first result, 5, stands: the call with 7 is turned down, and the Cancel click after
        // it changes nothing either.
        EXPECT_TRUE(d->EndDialog(5));
        second = d->EndDialog(7);
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(5, dlg.DoModal());
    EXPECT_FALSE(second);
    // A new run starts afresh.
    ModalDriver again([&](CDialog* d) { d->EndDialog(9); });
    // The same object runs again with the newer driver's hook in place. Getting 9 and not 5 shows
    // that nothing of the first result was kept.
    EXPECT_EQ(9, dlg.DoModal());
}

TEST(DialogModal, FailedInitialisationEndsBeforeTheLoop)
{
    CSampleDlg dlg;
    // The -1 from OnInitDialog becomes the result of DoModal. The driver is here only for its
    // count; its empty function would never end a dialog that did reach the loop.
    dlg.initResult = -1;
    ModalDriver driver([&](CDialog*) {});
    EXPECT_EQ(-1, dlg.DoModal());
    EXPECT_EQ(0, driver.calls);
}

TEST(DialogModal, MissingTemplateFails)
{
    CDialog dlg(4321);
    EXPECT_EQ(-1, dlg.DoModal());
}

TEST(DialogModal, OwnerIsDisabledWhileTheDialogRuns)
{
    HWND owner = CreateWindowA("STATIC", "owner", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                               nullptr);
    ASSERT_TRUE(owner);
    CDialog dlg(IDD_SAMPLE, owner);
    // Starts as true, so a false afterwards must have been read while the dialog was up. The owner
    // need not be visible, as the enabled state doesn't depend on that.
    bool enabledDuring = true;
    ModalDriver driver([&](CDialog* d) {
        enabledDuring = IsWindowEnabled(owner) != FALSE;
        d->EndDialog(IDOK);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_FALSE(enabledDuring);
    // The owner must be usable again by the time DoModal returns, or the program behind the dialog
    // would stay locked.
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST(DialogModeless, CreatesHandlesAndHidesOnEndDialog)
{
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE, nullptr));
    EXPECT_TRUE(dlg.IsWindow());
    EXPECT_EQ(&dlg, CWnd::FromHandle(dlg.m_hWnd));
    EXPECT_EQ(CString("李四"), dlg.GetDlgItemText(IDC_SAMPLE_NAME));
    // Shown without being activated. Without this step the later check that the dialog is hidden
    // would prove nothing.
    dlg.ShowWindow(SW_SHOWNA);
    // For a modeless dialog, Cancel records the result and hides the window but doesn't destroy
    // it. Its creator still has to call DestroyWindow.
    Click(&dlg, IDCANCEL);
    EXPECT_TRUE(dlg.IsWindow());
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_EQ(IDCANCEL, dlg.GetEndResult());
    // Copied first, because DestroyWindow sets m_hWnd to null.
    HWND window = dlg.m_hWnd;
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    EXPECT_EQ("destroy", dlg.events.back());
}

// Exchanges a number through the name field, and a control the template
// does not have.
class CNumberDlg : public CDialog {
public:
    CNumberDlg() : CDialog(IDD_SAMPLE) { }
    int m_port = 8080;
    // Off while the dialog is created, so that the first load succeeds; the test turns it on
    // later.
    bool m_askMissing = false;
    CString m_missing;

    void DoDataExchange(CDataExchange* dx) override
    {
        // The number is exchanged before the missing control is asked for, so it is already stored
        // when the second exchange fails.
        DDX_Text(dx, IDC_SAMPLE_NAME, m_port);
        if (m_askMissing)
            DDX_Text(dx, 4444, m_missing);
    }
};

TEST(DataExchange, NumbersBothWaysAndFailures)
{
    CNumberDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(CString("8080"), dlg.GetDlgItemText(IDC_SAMPLE_NAME));
    struct Case {
        const char* text;
        BOOL ok;
        int port;
    };
    // The port is the value expected after each step, and it carries over. Spaces around a number
    // are accepted, so " -3 " stores -3; the three texts after it fail and leave -3 alone. "12ab"
    // is refused as a whole, not read as 12.
    const Case cases[] = {
        {"1080", TRUE, 1080}, {" -3 ", TRUE, -3},  {"12ab", FALSE, -3},
        {"", FALSE, -3},      {"代理", FALSE, -3},
    };
    for (const auto& c : cases) {
        dlg.SetDlgItemText(IDC_SAMPLE_NAME, c.text);
        EXPECT_EQ(c.ok, dlg.UpdateData(TRUE)) << c.text;
        EXPECT_EQ(c.port, dlg.m_port) << c.text;
    }
    dlg.m_askMissing = true;
    dlg.SetDlgItemText(IDC_SAMPLE_NAME, "1");
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    // A failed UpdateData doesn't undo earlier fields: the port has become 1 although the call
    // returned FALSE.
    EXPECT_EQ(1, dlg.m_port);
    dlg.DestroyWindow();
}

// A template marked visible is shown once the modal loop first runs out of
// messages, not while the dialog is being set up.
class CVisibleDlg : public CDialog {
public:
    explicit CVisibleDlg(UINT templateId = IDD_SAMPLE_VISIBLE) : CDialog(templateId) { }
    bool visibleAtTimer = false;

protected:
    void OnTimer(UINT_PTR)
    {
        // The timer is stopped first, so it can't fire again. Visibility is read before EndDialog,
        // which may hide the window.
        KillTimer(1);
        visibleAtTimer = IsWindowVisible();
        EndDialog(IDOK);
    }

    FX_DECLARE_MESSAGE_MAP()
};

FX_BEGIN_MESSAGE_MAP(CVisibleDlg, CDialog)
FX_ON_WM_TIMER(OnTimer)
FX_END_MESSAGE_MAP()

TEST(DialogModal, VisibleTemplateIsShownWhenTheLoopIsIdle)
{
    CVisibleDlg dlg;
    bool visibleInHook = true;
    ModalDriver driver([&](CDialog* d) {
        visibleInHook = d->IsWindowVisible();
        // Windows hands out timer messages only when nothing else is waiting, so the loop has run
        // out of messages by the time OnTimer looks.
        d->SetTimer(1, 30);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_FALSE(visibleInHook);
    EXPECT_TRUE(dlg.visibleAtTimer);
}

// A modal dialog comes up from a template without WS_VISIBLE too, as the
// system's dialog boxes do (the identity check's template is such a one).
TEST(DialogModal, HiddenTemplateIsShownWhenTheLoopIsIdle)
{
    CVisibleDlg dlg(IDD_SAMPLE);
    bool visibleInHook = true;
    ModalDriver driver([&](CDialog* d) {
        visibleInHook = d->IsWindowVisible();
        d->SetTimer(1, 30);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_FALSE(visibleInHook);
    EXPECT_TRUE(dlg.visibleAtTimer);
}

}  // namespace

// A dialog given no parent is owned by the application's main window: it
// stays above the program and the program waits while it runs.
TEST(DialogOwner, ParentlessDialogsAreOwnedByTheMainWindow)
{
    HWND main = CreateWindowA("STATIC", "main", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_TRUE(main);
    CWnd mainWnd;
    mainWnd.Attach(main);
    // Modal, then modeless, then with the main window gone.
    auto modalOwner = [] {
        CDialog modal(IDD_SAMPLE);
        // Starts as a non-null dummy, so a null result means that the hook ran and found no owner.
        HWND owner = reinterpret_cast<HWND>(1);
        ModalDriver driver([&](CDialog* d) {
            owner = GetWindow(d->m_hWnd, GW_OWNER);
            d->EndDialog(IDOK);
        });
        EXPECT_EQ(IDOK, modal.DoModal());
        return owner;
    };
    // No application object: nothing to own it.
    EXPECT_EQ(nullptr, modalOwner());
    // Has to come after the first modalOwner call, which needs a process without an application
    // object.
    CWinApp app;
    app.m_pMainWnd = &mainWnd;
    {
        CDialog modal(IDD_SAMPLE);
        HWND owner = nullptr;
        bool mainEnabled = true;
        ModalDriver driver([&](CDialog* d) {
            owner = GetWindow(d->m_hWnd, GW_OWNER);
            mainEnabled = IsWindowEnabled(main) != FALSE;
            d->EndDialog(IDOK);
        });
        EXPECT_EQ(IDOK, modal.DoModal());
        EXPECT_EQ(main, owner);
        EXPECT_FALSE(mainEnabled);
        EXPECT_TRUE(IsWindowEnabled(main));
    }
    {
        CDialog modeless(IDD_SAMPLE);
        ASSERT_TRUE(modeless.Create(IDD_SAMPLE, nullptr));
        EXPECT_EQ(main, GetWindow(modeless.m_hWnd, GW_OWNER));
        modeless.DestroyWindow();
    }
    // A main window that is gone owns nothing.
    DestroyWindow(main);
    // The application still points at mainWnd here, so it is the window's absence, not a null
    // pointer, that leaves the dialog without an owner.
    EXPECT_EQ(nullptr, modalOwner());
    mainWnd.Detach();
    app.m_pMainWnd = nullptr;
}

namespace {

std::string CaptionOf(const CDialog* dialog)
{
    // Zeroed, so a failed read gives an empty string. Captions over 127 bytes are cut.
    char text[128] = {};
    GetWindowTextA(dialog->m_hWnd, text, sizeof text);
    return text;
}

}  // namespace

// A dialog given a module of its own takes its template from there, while a
// dialog made on the same thread meanwhile still takes the process-wide one.
TEST(DialogResourceModule, OwnModuleLeavesOtherDialogsOnTheProcessModule)
{
    HMODULE module = LoadLibraryA("fx_test_module.dll");
    ASSERT_TRUE(module);
    const HINSTANCE processModule = FxGetResourceModule();
    CDialog own(IDD_SAMPLE);
    own.SetResourceModule(module);
    EXPECT_EQ(module, own.GetResourceModule());
    CDialog other(IDD_SAMPLE);
    EXPECT_EQ(processModule, other.GetResourceModule());

    std::string ownCaption, otherCaption;
    INT_PTR otherResult = 0;
    // One driver serves both dialogs. Its function is entered for own, runs other from inside, and
    // so is entered a second time before the first call has finished; the dialog's address tells
    // the two apart.
    ModalDriver driver([&](CDialog* d) {
        if (d == &own) {
            ownCaption = CaptionOf(d);
            // Both dialogs use the same template id, so only the captions show which module each
            // template came from. The different end codes would reveal mixed-up results.
            otherResult = other.DoModal();
            d->EndDialog(IDOK);
        } else {
            otherCaption = CaptionOf(d);
            d->EndDialog(IDCANCEL);
        }
    });
    EXPECT_EQ(IDOK, own.DoModal());
    EXPECT_EQ(IDCANCEL, otherResult);
    EXPECT_EQ("模块里的对话框", ownCaption);
    EXPECT_EQ("用户设置", otherCaption);
    EXPECT_EQ(processModule, FxGetResourceModule());

    // A template the module lacks is not looked for elsewhere.
    CDialog missing(IDD_SAMPLE_VISIBLE);
    missing.SetResourceModule(module);
    // The process's own module does have this template, as the visibility test uses it, so -1
    // shows that there is no fallback.
    EXPECT_EQ(-1, missing.DoModal());
    // Unloaded last, after every dialog that takes its template from it has run.
    FreeLibrary(module);
}
