/*
 * Runs dialogs built from resource templates, modal or modeless. DoModal copies the template,
 * clears its visible style, disables the owner, creates the window and runs the loop until
 * EndDialog records a result; then it restores the owner and destroys the window. Create uses the
 * same loading and creation steps but returns at once. Messages arrive in ProcessWindowMessage,
 * which routes initialisation, OK and Cancel to virtual methods. The m_modal, m_ended and m_result
 * fields must be reset before creation, because OnInitDialog runs during it and may already end
 * the dialog.
 */
#include "fx/dialog.h"

#include "fx/app.h"

#include <vector>

namespace {

CDialog::ModalHook g_modalHook = nullptr;
void* g_modalHookContext = nullptr;

// The dialog manager calls this for every message; the framework's window
// procedure has already handled what the dialog takes.
INT_PTR CALLBACK FxDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    // FALSE tells the dialog manager to carry on with its own default handling.
    return FALSE;
}

// A copy of a dialog template from the module.
bool LoadTemplate(HINSTANCE module, UINT id, std::vector<unsigned char>& out)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    if (!found)
        return false;
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    DWORD size = SizeofResource(module, found);
    if (!data || size < sizeof(DLGTEMPLATE))
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Copied because resource memory is read-only and DoModal edits the style.
    out.assign(bytes, bytes + size);
    return true;
}

// The style word of a DLGTEMPLATE or DLGTEMPLATEEX.
DWORD* TemplateStyle(std::vector<unsigned char>& dialogTemplate)
{
    WORD* words = reinterpret_cast<WORD*>(dialogTemplate.data());
    // An extended template starts with version 1 and signature 0xFFFF. Its style follows those two
    // words and two DWORDs, the help id and extended style: 2 + 2 + 4 + 4 = 12 bytes. A plain
    // template starts with the style.
    bool extended = words[0] == 1 && words[1] == 0xFFFF;
    size_t offset = extended ? 12 : 0;
    return reinterpret_cast<DWORD*>(dialogTemplate.data() + offset);
}

// The window a dialog is owned by: its parent's top-level window, or for a
// dialog given no parent the application's main window, so that it stays
// with the program instead of floating free on the desktop.
HWND DialogOwner(HWND parent, HWND self)
{
    // Uses the top-level window because disabling just a child would leave the rest of its window
    // open to input.
    if (parent)
        return ::GetAncestor(parent, GA_ROOT);
    CWinApp* app = FxGetApp();
    HWND main = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
    return main && main != self && ::IsWindow(main) ? main : nullptr;
}

}  // namespace

CDialog::CDialog(UINT templateId, HWND parent) : m_templateId(templateId), m_parentHwnd(parent)
{ }

HINSTANCE CDialog::GetResourceModule() const
{
    return m_resourceModule ? m_resourceModule : FxGetResourceModule();
}

void CDialog::SetModalHook(ModalHook hook, void* context)
{
    g_modalHook = hook;
    g_modalHookContext = context;
}

bool CDialog::CreateFromTemplate(const DLGTEMPLATE* dialogTemplate, HWND parent)
{
    BeginCreate();
    HWND window =
        CreateDialogIndirectParamA(GetResourceModule(), dialogTemplate, parent, &FxDlgProc, 0);
    EndCreate();
    // The object must have been bound to this very window during creation; otherwise the window is
    // destroyed and creation counts as failed.
    if (window && m_hWnd != window) {
        ::DestroyWindow(window);
        return false;
    }
    return window != nullptr;
}

INT_PTR CDialog::DoModal()
{
    std::vector<unsigned char> dialogTemplate;
    if (m_hWnd || !LoadTemplate(GetResourceModule(), m_templateId, dialogTemplate))
        return -1;
    // Created hidden and shown when the modal loop first goes idle, whether
    // or not its template is a visible one, as the system's dialog boxes are.
    DWORD* style = TemplateStyle(dialogTemplate);
    m_showOnIdle = true;
    *style &= ~WS_VISIBLE;

    HWND owner = DialogOwner(m_parentHwnd, m_hWnd);
    // EnableWindow returns FALSE when the window was enabled before, so this is true only if this
    // call disabled the owner. An owner already disabled, say by an outer dialog, stays disabled
    // afterwards.
    bool disabledOwner = owner && ::IsWindowEnabled(owner) && ::EnableWindow(owner, FALSE) == FALSE;

    m_modal = true;
    m_ended = false;
    m_result = -1;
    if (CreateFromTemplate(reinterpret_cast<const DLGTEMPLATE*>(dialogTemplate.data()), owner)) {
        // Skipped if OnInitDialog has already ended the dialog; its result is still returned
        // below.
        if (!m_ended && g_modalHook)
            g_modalHook(this, g_modalHookContext);
        if (!m_ended)
            RunModalLoop();
    }
    int result = m_result;
    if (m_hWnd)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    // The owner must be enabled before the dialog is destroyed, or the system may activate another
    // program's window instead.
    if (disabledOwner)
        ::EnableWindow(owner, TRUE);
    if (owner && m_hWnd && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(owner);
    DestroyWindow();
    m_modal = false;
    m_ended = false;
    return result;
}

bool CDialog::Create(UINT templateId, HWND parent)
{
    if (templateId)
        m_templateId = templateId;
    if (parent)
        m_parentHwnd = parent;
    std::vector<unsigned char> dialogTemplate;
    if (m_hWnd || !LoadTemplate(GetResourceModule(), m_templateId, dialogTemplate))
        return false;
    m_modal = false;
    m_ended = false;
    m_result = -1;
    // Unlike DoModal, this keeps the given parent itself rather than its top-level window, so a
    // template with WS_CHILD can sit inside it.
    HWND owner = m_parentHwnd ? m_parentHwnd : DialogOwner(nullptr, nullptr);
    return CreateFromTemplate(reinterpret_cast<const DLGTEMPLATE*>(dialogTemplate.data()), owner);
}

bool CDialog::EndDialog(int result)
{
    if (!m_modal) {
        m_result = result;
        // A modeless dialog is only hidden; its window lives on and can be shown again.
        if (m_hWnd)
            ShowWindow(SW_HIDE);
        return true;
    }
    if (m_ended)
        return false;
    m_ended = true;
    m_result = result;
    EndModalLoop(result);
    return true;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // Failed validation keeps the dialog open, so the user can correct the entry.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Only keyboard messages for this dialog or its children are offered to the dialog manager,
    // which turns Tab, Enter and Escape into navigation and commands. TRUE means the message has
    // been dealt with and must not be dispatched again.
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || !m_hWnd)
        return FALSE;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, msg);
}

void CDialog::OnModalIdle()
{
    if (m_showOnIdle && m_hWnd) {
        // Cleared first so the dialog is shown once; a later idle does not bring back one that was
        // hidden.
        m_showOnIdle = false;
        ShowWindow(SW_SHOWNORMAL);
    }
}

bool CDialog::ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == WM_INITDIALOG) {
        // TRUE lets the dialog manager set the first focus; FALSE means the handler has set it. -1
        // ends the dialog and is changed to FALSE.
        BOOL focus = OnInitDialog();
        if (focus == -1) {
            EndDialog(-1);
            focus = FALSE;
        }
        result = focus;
        return true;
    }
    // BN_CLICKED is 0, which the dialog manager also sends for Enter and Escape, so keys and
    // buttons share this path. An accelerator carries 1 and goes on to CWnd.
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            result = 0;
            return true;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            result = 0;
            return true;
        }
    }
    return CWnd::ProcessWindowMessage(msg, wParam, lParam, result);
}
