// The update runner: a worker thread for the work, the modal loop of a
// small window on the calling thread meanwhile.
#include "shell/update/update_run_dlg.h"

#include "shell/window_messages.h"

#include <objbase.h>
#include <process.h>

namespace {

const char* const kRunWindowClass = "LobbyThreadedModal";

const UPDATER_EXPORTS kWendrelExports = {&SmartUpgrade, &UpgradeDownloadDialog,
                                         &UpgradeSelectDialog};
// Read by the worker thread in DoWork, so the table should be replaced only while no run is in
// progress.
const UPDATER_EXPORTS* g_exports = &kWendrelExports;

// A plain class: no cursor, brush or icon.
bool RegisterRunWindowClass()
{
    WNDCLASSA existing;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (GetClassInfoA(instance, kRunWindowClass, &existing))
        return true;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = kRunWindowClass;
    // Another thread may register the class between the check above and this call; the class then
    // exists, which is all that is needed.
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

const UPDATER_EXPORTS& GetUpdaterExports()
{
    return *g_exports;
}

void SetUpdaterExports(const UPDATER_EXPORTS* exports)
{
    // The pointer is kept, not the table's contents, so the caller's table must outlive its use.
    // Null restores the built-in one.
    g_exports = exports ? exports : &kWendrelExports;
}

// ---- CThreadedModalDlg ------------------------------------------------------

CThreadedModalDlg::CThreadedModalDlg(HWND parent) : CDialog(0, parent), m_ownerHint(parent)
{ }

CThreadedModalDlg::~CThreadedModalDlg() = default;

// Empty so that Enter does not close the window while the worker still uses this object.
void CThreadedModalDlg::OnOK()
{ }

void CThreadedModalDlg::OnCancel()
{
    // Only notes the request. The window stays until the worker finishes and posts
    // WM_THREADED_DLG_END.
    m_cancelFlag = 1;
}

// Runs on the thread that owns the window, even when the worker sends the message, so an override
// may touch the user interface.
LRESULT CThreadedModalDlg::OnThreadCall(WPARAM, LPARAM)
{
    return 0;
}

int CThreadedModalDlg::DoWork(void*)
{
    return 0;
}

bool CThreadedModalDlg::ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam,
                                             LRESULT& result)
{
    if (msg == WM_THREADED_DLG_CALL) {
        result = OnThreadCall(wParam, lParam);
        return true;
    }
    if (msg == WM_THREADED_DLG_END) {
        // The work's result travels in wParam and is kept here; the value given to EndModalLoop is
        // not used for it. A -1 survives the trip through WPARAM and back.
        m_result = static_cast<int>(wParam);
        EndModalLoop(0);
        result = 0;
        return true;
    }
    return CDialog::ProcessWindowMessage(msg, wParam, lParam, result);
}

bool CThreadedModalDlg::CreateRunWindow(BOOL show, UINT templateId, HWND parent)
{
    if (show)
        return Create(templateId, parent);
    if (!RegisterRunWindowClass())
        return false;
    // Never shown: this one-pixel popup exists to give the modal loop a window and the worker a
    // target for its final message.
    return CreateEx(0, kRunWindowClass, "", WS_POPUP, CRect(0, 0, 1, 1), parent, 0);
}

unsigned __stdcall CThreadedModalDlg::ThreadProc(void* self)
{
    auto* dialog = static_cast<CThreadedModalDlg*>(self);
    // An exception must not leave the thread function, as that would end the process. It becomes
    // -1, and the end message is still posted, without which Run would never leave its loop.
    int result = -1;
    try {
        result = dialog->DoWork(dialog->m_param);
    } catch (...) {
        result = -1;
    }
    ::PostMessageA(dialog->m_runWindow, WM_THREADED_DLG_END, static_cast<WPARAM>(result), 0);
    return 0;
}

BOOL CThreadedModalDlg::Run(BOOL show, UINT templateId, BOOL disableParent, void* param)
{
    // Set before anything can fail, so a run that never starts leaves -1 as its result.
    m_result = -1;
    m_cancelFlag = 0;
    m_param = param;

    // 1. The parent as a modal dialog finds it: the top-level window of the
    // one given, else the active window of this thread.
    HWND parent = m_ownerHint ? GetAncestor(m_ownerHint, GA_ROOT) : GetActiveWindow();
    bool parentDisabled = false;
    // Only a parent that was enabled is disabled and later enabled again; one that was already
    // disabled, perhaps by another modal dialog, stays that way.
    if (disableParent && parent && ::IsWindowEnabled(parent)) {
        ::EnableWindow(parent, FALSE);
        parentDisabled = true;
    }

    // 2.
    if (!CreateRunWindow(show, templateId, parent)) {
        if (parentDisabled)
            ::EnableWindow(parent, TRUE);
        return FALSE;
    }
    // Stored before the thread starts, because ThreadProc posts its end message to this handle.
    m_runWindow = m_hWnd;

    // 3.
    HANDLE thread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ThreadProc, this, 0, nullptr));
    // _beginthreadex reports failure as 0. The steps so far are undone: the parent is enabled
    // again and the window destroyed.
    if (!thread) {
        if (parentDisabled)
            ::EnableWindow(parent, TRUE);
        DestroyWindow();
        m_runWindow = nullptr;
        return FALSE;
    }

    // 4.
    if (show)
        ShowWindow(SW_SHOW);
    else if (disableParent)
        ::SetActiveWindow(m_hWnd);

    // 5. The loop ends at WM_THREADED_DLG_END, which the worker posts as
    // its last act; it stays in the queue until the loop takes it.
    RunModalLoop();

    // 6.
    WaitForSingleObject(thread, INFINITE);
    // A handle from _beginthreadex is not closed by the thread's end. The wait before it ensures
    // the worker no longer uses this object or the caller's param.
    CloseHandle(thread);

    // 7.
    if (disableParent) {
        // The parent is enabled before the window is destroyed; otherwise Windows could not
        // activate it and would pick another window.
        if (parentDisabled)
            ::EnableWindow(parent, TRUE);
        // Activation is handed back only if this window still has it, so a user who has moved to
        // another window is not pulled away.
        if (GetActiveWindow() == m_hWnd && parent)
            ::SetActiveWindow(parent);
    }

    // 8.
    DestroyWindow();
    m_runWindow = nullptr;
    return TRUE;
}

// ---- CUpdateRunDlg ----------------------------------------------------------

int CUpdateRunDlg::RunSmartUpgrade(char** listUrls, int32_t urlCount, int32_t* urlIndex,
                                   UPD_PROXY_INFO* proxy, int32_t timeLimitMs, char* programFolder,
                                   char* tempFolder, char* helperProgram, UPD_OPTIONS* options,
                                   HWND callerWindow)
{
    // Lives on this stack while the worker reads it, which works because Run does not return
    // before the thread has ended.
    UPGRADE_ARGS args = {listUrls,      urlCount,   urlIndex,      proxy,   timeLimitMs,
                         programFolder, tempFolder, helperProgram, options, callerWindow};
    // No window is shown and the caller's window is not disabled. The return value is not needed:
    // if the run cannot start, m_result is still -1.
    Run(FALSE, 0, FALSE, &args);
    return GetResult();
}

int CUpdateRunDlg::DoWork(void* param)
{
    auto* args = static_cast<UPGRADE_ARGS*>(param);
    // COM is initialised per thread, so the worker needs its own call whatever the calling thread
    // has done.
    HRESULT com = CoInitialize(nullptr);
    int result = GetUpdaterExports().smartUpgrade(
        args->listUrls, args->urlCount, args->urlIndex, args->proxy, args->timeLimitMs,
        args->programFolder, args->tempFolder, args->helperProgram, args->options,
        args->callerWindow);
    // S_FALSE, for a thread already initialised, counts as success and needs its matching call
    // too; a failed CoInitialize must not be balanced.
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}

int CUpdateRunDlg::ShowSelectDialog(WPARAM wParam, LPARAM lParam, HWND parent)
{
    // Runs directly on the calling thread, without the worker. Both message parameters are cut to
    // 32 bits.
    return GetUpdaterExports().selectDialog(static_cast<uint32_t>(wParam),
                                            static_cast<uint32_t>(lParam), parent);
}

int CUpdateRunDlg::ShowDownloadDialog(WPARAM wParam, LPARAM lParam, HWND parent)
{
    // Here the message parameters carry pointers, so the sender's structures must stay valid until
    // the dialog returns.
    return GetUpdaterExports().downloadDialog(reinterpret_cast<UPD_DOWNLOAD_INFO*>(wParam),
                                              reinterpret_cast<UPD_DIALOG_REQUEST*>(lParam),
                                              parent);
}
