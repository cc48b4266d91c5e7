/*
 * Shows a download's progress from messages that other threads send, and returns the user's cancel
 * decision in each answer. The base class publishes the window, runs the cancel question and holds
 * back answers while it is open; the two derived dialogs only draw. A sender stays blocked until
 * its message is answered, which lets the handlers read the sender's memory through wParam and
 * lParam. All state is touched on the dialog's thread, so there are no locks.
 */
#include "updater/dialogs/download_dlg.h"

#include "updater/dialogs/dialog_module.h"
#include "updater/dialogs/dialog_res.h"
#include "updater/support/animated_image.h"

#include <commctrl.h>

namespace {

// The idle message of the framework whose loops these dialogs once ran in;
// a pump waiting for the question never dispatches it.
constexpr UINT kIdleMessage = 0x036A;

const char kHotKeyAtom[] = "__DOWNLOAD_DIALOG_HOTKEY_NAME";

// Reads the arguments in place from the sender's memory, which works only for a sent message, not
// a posted one. A null wParam gives three zeros, held in a static so that the returned reference
// stays valid.
const UPD_PROGRESS_ARGS& Args(WPARAM wParam)
{
    static const UPD_PROGRESS_ARGS none = {0, 0, 0};
    return wParam ? *reinterpret_cast<const UPD_PROGRESS_ARGS*>(wParam) : none;
}

// The address travels as a 32-bit number and is widened to a pointer; 0 reads as an empty text.
const char* Text(uint32_t address)
{
    return address ? reinterpret_cast<const char*>(static_cast<uintptr_t>(address)) : "";
}

}  // namespace

// ---- common part ----

FX_BEGIN_MESSAGE_MAP(CDownloadDlgBase, CDialog)
FX_ON_MESSAGE(WM_UPD_PREPARE, OnPrepareMessage)
FX_ON_MESSAGE(WM_UPD_DOWNLOADING, OnDownloadingMessage)
FX_ON_MESSAGE(WM_UPD_PROGRESS, OnProgressMessage)
FX_ON_MESSAGE(WM_UPD_FILE_DONE, OnFileDoneMessage)
FX_ON_MESSAGE(WM_UPD_UNZIPPING, OnUnzippingMessage)
FX_ON_MESSAGE(WM_UPD_RUN_DONE, OnRunDone)
FX_ON_MESSAGE(WM_UPD_DLG_END, OnDialogEnd)
FX_END_MESSAGE_MAP()

CDownloadDlgBase::CDownloadDlgBase(UINT templateId, const UPD_DOWNLOAD_INFO& info,
                                   UPD_DIALOG_REQUEST* request, HWND parent)
    : CDialog(templateId, parent), m_info(info), m_request(request)
{
    SetResourceModule(WendrelModule());
}

BOOL CDownloadDlgBase::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::EnableWindow(GetDlgItem(IDCANCEL), !m_cancelled);
    CenterWindow(::GetDesktopWindow());
    // The dialog exists: the session may send its progress to it now, while
    // this thread goes on into the dialog's loop.
    if (m_request) {
        // Stored before the reply, because the reply releases the sender, which may then use the
        // handle at once.
        m_request->dialog = m_hWnd;
        ::ReplyMessage(0);
    }
    return TRUE;
}

void CDownloadDlgBase::OnCancel()
{
    // No second question while one is open, none after a yes, and none while the dialog is hidden
    // behind its hot key.
    if (m_cancelled || QuestionOpen() || !IsWindowVisible())
        return;
    m_question.emplace(m_hWnd, m_cancelled);
    m_question->SetGroupName(m_info.groupName, sizeof m_info.groupName);
    m_question->DoModal();
    m_question.reset();
    // The question's loop also dispatches messages for this dialog, so the window is checked again
    // before its button is touched.
    if (m_hWnd)
        ::EnableWindow(GetDlgItem(IDCANCEL), !m_cancelled);
}

// Runs nested inside the question's own modal loop, which cannot go on until this returns. Several
// waits can be stacked, because GetMessageA also lets in messages sent by further threads, and
// each of those handlers waits here too.
void CDownloadDlgBase::WaitForQuestion()
{
    if (!QuestionOpen())
        return;
    const HWND question = m_question->m_hWnd;
    MSG msg;
    while (::IsWindow(question)) {
        const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // Posts the quit again, so that the loops further out see it as well.
            if (got == 0)
                ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // The question's window cannot go away while this pump sits on top of its loop, so waiting
        // for IsWindow alone would not end. Posting the message again passes it on: with two
        // stacked waits the inner one takes it and leaves, then the outer one, and at last the
        // question's loop dispatches it.
        if (msg.hwnd == question && msg.message == WM_UPD_DLG_END) {
            ::PostMessageA(question, WM_UPD_DLG_END, msg.wParam, msg.lParam);
            break;
        }
        if (msg.message == kIdleMessage || FxPreTranslate(&msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

LRESULT CDownloadDlgBase::Answer(LPARAM lParam)
{
    WaitForQuestion();
    // Read only after the wait, so a yes given meanwhile already reaches this sender.
    if (lParam)
        *reinterpret_cast<int32_t*>(lParam) = static_cast<int32_t>(m_cancelled);
    return 0;
}

LRESULT CDownloadDlgBase::OnPrepareMessage(WPARAM wParam, LPARAM lParam)
{
    OnPrepare(Args(wParam));
    return Answer(lParam);
}

LRESULT CDownloadDlgBase::OnDownloadingMessage(WPARAM wParam, LPARAM lParam)
{
    OnDownloading(Args(wParam));
    return Answer(lParam);
}

// Draws nothing; it only lets a sender pick up the cancel decision.
LRESULT CDownloadDlgBase::OnProgressMessage(WPARAM, LPARAM lParam)
{
    return Answer(lParam);
}

LRESULT CDownloadDlgBase::OnFileDoneMessage(WPARAM wParam, LPARAM lParam)
{
    OnFileDone(Args(wParam));
    return Answer(lParam);
}

LRESULT CDownloadDlgBase::OnUnzippingMessage(WPARAM wParam, LPARAM lParam)
{
    // Here wParam is the text itself, not a UPD_PROGRESS_ARGS.
    OnUnzipping(wParam ? reinterpret_cast<const char*>(wParam) : "");
    return Answer(lParam);
}

LRESULT CDownloadDlgBase::OnRunDone(WPARAM, LPARAM lParam)
{
    // Posted rather than ended here, so the sender gets its answer without waiting for an open
    // question.
    PostMessage(WM_UPD_DLG_END, lParam != 0 ? 2 : 1);
    return 0;
}

LRESULT CDownloadDlgBase::OnDialogEnd(WPARAM wParam, LPARAM)
{
    // The question's loop lies inside this dialog's, so it has to end too before DoModal can
    // return. Result 2 is the same as a no and leaves the cancelled flag alone.
    if (QuestionOpen())
        ::PostMessageA(m_question->m_hWnd, WM_UPD_DLG_END, 2, 0);
    EndDialog(static_cast<int>(wParam));
    return 0;
}

void CDownloadDlgBase::SetTextIfDiffers(int id, const char* text) const
{
    // Skipping an equal text spares a repaint on frequent messages; a path that differs only in
    // case keeps its old spelling on screen.
    if (lstrcmpiA(GetDlgItemText(id), text) != 0)
        SetDlgItemText(id, text);
}

// ---- the full dialog ----

FX_BEGIN_MESSAGE_MAP(CUpgradeDownloadDlg, CDownloadDlgBase)
FX_ON_BN_CLICKED(IDC_DOWNLOAD_HIDE, OnHideClicked)
FX_ON_MESSAGE(WM_HOTKEY, OnHotKey)
FX_ON_WM_DESTROY(OnDestroy)
FX_END_MESSAGE_MAP()

CUpgradeDownloadDlg::CUpgradeDownloadDlg(const UPD_DOWNLOAD_INFO& info, UPD_DIALOG_REQUEST* request,
                                         HWND parent)
    : CDownloadDlgBase(IDD_UPGRADE_DOWNLOAD, info, request, parent)
{ }

BOOL CUpgradeDownloadDlg::OnInitDialog()
{
    SetWindowText(FormatWithName(IDS_DOWNLOAD_CAPTION, m_info.groupName, sizeof m_info.groupName));
    SetDlgItemText(IDC_DOWNLOAD_STAGE, LoadWendrelText(IDS_STAGE_PREPARING));
    SetDlgItemText(IDC_DOWNLOAD_ADDRESS, LoadWendrelText(IDS_ADDRESS_UNKNOWN));
    ShowFileBar();
    // The run bar counts files, not bytes. The mask keeps the bound from turning negative in the
    // control's signed range.
    SendDlgItemMessageA(m_hWnd, IDC_DOWNLOAD_RUN_BAR, PBM_SETRANGE32, 0,
                        static_cast<LPARAM>(m_info.fileCount & 0x7FFFFFFFu));
    // Called after the controls are filled, because it replies to the session, and progress
    // messages may arrive from then on.
    CDownloadDlgBase::OnInitDialog();
    ::SetFocus(GetDlgItem(IDC_DOWNLOAD_STAGE));
    // FALSE keeps the focus set above; TRUE would let the dialog manager move it to the default
    // control.
    return FALSE;
}

void CUpgradeDownloadDlg::ShowFileBar() const
{
    const HWND bar = GetDlgItem(IDC_DOWNLOAD_FILE_BAR);
    // Range first: the control limits a position to the range it has at that moment.
    m_file.ShowRange(bar);
    m_file.ShowPosition(bar);
}

void CUpgradeDownloadDlg::OnPrepare(const UPD_PROGRESS_ARGS& args)
{
    SetTextIfDiffers(IDC_DOWNLOAD_STAGE, LoadWendrelText(IDS_STAGE_PREPARING));
    SetTextIfDiffers(IDC_DOWNLOAD_ADDRESS, Text(args.first));
    // SetTotal leaves the done count alone, so both are cleared; a bar already at zero is not
    // redrawn.
    if (m_file.Total() != 0 || m_file.Done() != 0) {
        m_file.SetTotal(0);
        m_file.SetDone(0);
        ShowFileBar();
    }
}

void CUpgradeDownloadDlg::OnDownloading(const UPD_PROGRESS_ARGS& args)
{
    SetTextIfDiffers(IDC_DOWNLOAD_STAGE, LoadWendrelText(IDS_STAGE_DOWNLOADING));
    m_file.SetTotal(args.second);
    // Here the third value replaces the done count, while OnFileDone adds its third value to it.
    m_file.SetDone(args.third);
    ShowFileBar();
}

void CUpgradeDownloadDlg::OnFileDone(const UPD_PROGRESS_ARGS& args)
{
    // With a total of 1000 and 900 done, another 100 fills the bar and moves the run bar one step;
    // a further 50 finds it full already and moves nothing.
    const bool wasFull = m_file.Done() >= m_file.Total();
    m_file.Advance(args.third);
    m_file.ShowPosition(GetDlgItem(IDC_DOWNLOAD_FILE_BAR));
    // The run bar counts a file once, when its bar fills.
    if (!wasFull && m_file.Done() >= m_file.Total())
        SendDlgItemMessageA(m_hWnd, IDC_DOWNLOAD_RUN_BAR, PBM_DELTAPOS, 1, 0);
}

void CUpgradeDownloadDlg::OnUnzipping(const char* archive)
{
    SetTextIfDiffers(IDC_DOWNLOAD_STAGE, LoadWendrelText(IDS_STAGE_UNZIPPING));
    SetTextIfDiffers(IDC_DOWNLOAD_ADDRESS, archive);
}

void CUpgradeDownloadDlg::OnHideClicked()
{
    // A nonzero id means that the dialog is already hidden.
    if (m_hotKeyId != 0 || IsDlgButtonChecked(m_hWnd, IDC_DOWNLOAD_HIDE) != BST_CHECKED)
        return;
    // The caller's window can refuse or choose another key by writing to these two; if it leaves
    // them alone, hiding goes ahead with the default.
    int32_t allow = 1;
    uint32_t hotKey = kDefaultHotKey;
    ::SendMessageA(m_info.callerWindow, WM_UPD_HIDE_QUERY, reinterpret_cast<WPARAM>(&allow),
                   reinterpret_cast<LPARAM>(&hotKey));
    if (allow) {
        // The atom gives an id in the range Windows sets aside for hot keys of shared libraries.
        const ATOM atom = ::GlobalAddAtomA(kHotKeyAtom);
        // The high word holds the modifiers and the low word the key: 0x00020071 is MOD_CONTROL
        // with VK_F2. The window is hidden only once this succeeds, since the key is the way back.
        if (atom && ::RegisterHotKey(m_hWnd, atom, HIWORD(hotKey), LOWORD(hotKey))) {
            m_hotKeyId = atom;
            ShowWindow(SW_HIDE);
            return;
        }
        if (atom)
            ::GlobalDeleteAtom(atom);
    }
    // Reached on a refusal or a failed registration: the dialog stays visible, so the box must not
    // stay checked.
    CheckDlgButton(m_hWnd, IDC_DOWNLOAD_HIDE, BST_UNCHECKED);
}

LRESULT CUpgradeDownloadDlg::OnHotKey(WPARAM id, LPARAM)
{
    if (m_hotKeyId == 0 || id != m_hotKeyId)
        return 0;
    int32_t allow = 1;
    ::SendMessageA(m_info.callerWindow, WM_UPD_SHOW_QUERY, reinterpret_cast<WPARAM>(&allow),
                   static_cast<LPARAM>(m_hotKeyId));
    // On a refusal the key stays registered, and the user can press it again later.
    if (!allow)
        return 0;
    ReleaseHotKey();
    CheckDlgButton(m_hWnd, IDC_DOWNLOAD_HIDE, BST_UNCHECKED);
    ShowWindow(SW_SHOW);
    return 0;
}

// Gives back both the registration and the atom's reference. Clearing the id makes a second call
// harmless and lets the dialog be hidden again.
void CUpgradeDownloadDlg::ReleaseHotKey()
{
    if (m_hotKeyId == 0)
        return;
    ::UnregisterHotKey(m_hWnd, static_cast<int>(m_hotKeyId));
    ::GlobalDeleteAtom(static_cast<ATOM>(m_hotKeyId));
    m_hotKeyId = 0;
}

void CUpgradeDownloadDlg::OnDestroy()
{
    // The registration belongs to this window, so it is released while the handle is still valid.
    ReleaseHotKey();
    Default();
}

// ---- the compact dialog ----

FX_BEGIN_MESSAGE_MAP(CUpgradeDownloadDlg2, CDownloadDlgBase)
FX_ON_REGISTERED_MESSAGE(g_wendrelSkinCheck, OnSkinCheck)
FX_ON_WM_DESTROY(OnDestroy)
FX_END_MESSAGE_MAP()

CUpgradeDownloadDlg2::CUpgradeDownloadDlg2(const UPD_DOWNLOAD_INFO& info,
                                           UPD_DIALOG_REQUEST* request, HWND parent)
    : CDownloadDlgBase(IDD_UPGRADE_DOWNLOAD2, info, request, parent)
{ }

BOOL CUpgradeDownloadDlg2::OnInitDialog()
{
    m_picture.Bind(m_hWnd, IDC_COMPACT_PICTURE);
    const HINSTANCE module = GetResourceModule();
    const HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(IDR_DOWNLOADING_GIF), "RES_GIF");
    const HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    // The locked bytes belong to the module and need no release. If a step fails, the dialog runs
    // on without the picture.
    if (bytes)
        m_image = CAnimatedImage::CreateFromMemory(bytes, ::SizeofResource(module, found));
    if (m_image)
        m_picture.SetImage(CSkinProgressCtrl::MODE_IMAGE, m_image);

    SetDlgItemText(IDC_COMPACT_TEXT,
                   FormatWithName(IDS_COMPACT_TEXT, m_info.groupName, sizeof m_info.groupName));
    // The total comes first, because it sets the scale for both the range and the position.
    m_run.SetTotal(m_info.totalBytes);
    m_run.ShowRange(m_picture.m_hWnd);
    ShowProgress();
    CDownloadDlgBase::OnInitDialog();
    ::SetFocus(GetDlgItem(IDC_COMPACT_TEXT));
    return FALSE;
}

void CUpgradeDownloadDlg2::ShowProgress() const
{
    m_run.ShowPosition(m_picture.m_hWnd);
    CString percent;
    // Worked out from the full counts, not the shifted position: 500 of 2000 bytes gives 25.
    percent.Format(LoadWendrelText(IDS_COMPACT_PERCENT), m_run.Percent());
    SetDlgItemText(IDC_COMPACT_PERCENT, percent);
}

void CUpgradeDownloadDlg2::OnDownloading(const UPD_PROGRESS_ARGS& args)
{
    // Both messages add their bytes to one sum for the whole run, unlike the full dialog, which
    // starts afresh for each file.
    m_run.Advance(args.third);
    ShowProgress();
}

void CUpgradeDownloadDlg2::OnFileDone(const UPD_PROGRESS_ARGS& args)
{
    m_run.Advance(args.third);
    ShowProgress();
}

LRESULT CUpgradeDownloadDlg2::OnSkinCheck(WPARAM size, LPARAM buffer)
{
    AnswerSkinKey(size, buffer, "Lobby.EnterRoom.Dlg");
    return 0;
}

void CUpgradeDownloadDlg2::OnDestroy()
{
    // The control lets go of the image before it is freed, so that it cannot draw from freed
    // memory.
    m_picture.SetImage(CSkinProgressCtrl::MODE_NONE, nullptr);
    if (m_image) {
        CAnimatedImage::Free(m_image);
        m_image = nullptr;
    }
    Default();
}
