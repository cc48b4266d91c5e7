/*
 * Starts and ends the lobby program around its main frame. InitInstance brings up OLE, the
 * single-instance guard, crash recording, tracing and the skin, then creates the frame hidden and
 * shows it only after the login dialog succeeds. A failure once the frame object exists goes
 * through EndEarly, which removes the frame again. ExitInstance shows the logout advert if there
 * is an address for it, then takes the services down, using m_guardHeld and m_oleStarted to undo
 * only what was reached.
 */
#include "lobby/lobby_app.h"

#include "core/base/program_folder.h"
#include "core/base/trace_log.h"
#include "core/lobby/lobby_api.h"
#include "res/lobby_res.h"
#include "res/shell_res.h"
#include "lobby/main_frame.h"
#include "shell/controls/gdi_image.h"
#include "shell/controls/skin_images.h"
#include "shell/lobby_message.h"
#include "shell/login/login_dlg.h"
#include "shell/skin_listener.h"

#include <commctrl.h>
#include <ole2.h>

#include <cstring>

const char* const kAppCheckProperty = "_APP_CHECK_ABC_";
const char* const kInstanceName = "Tevland_Lobby";

namespace {

constexpr uint32_t kOtherInstanceRuns = 4124;

std::string RunningProgramFolder()
{
    // The last character is dropped because the paths built from this folder add their own
    // backslash. The test is needed since pop_back on an empty string is undefined.
    std::string folder = ProgramFolder();
    if (!folder.empty())
        folder.pop_back();
    return folder;
}

}  // namespace

// Callback for EnumWindows: TRUE goes on to the next window, FALSE stops at the first match. The
// handle behind lParam is written only on a match, so the caller must set it to null beforehand.
BOOL CALLBACK FindRunningInstance(HWND window, LPARAM lParam)
{
    if (reinterpret_cast<UINT_PTR>(GetPropA(window, kAppCheckProperty)) != kAppCheckValue)
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = window;
    return FALSE;
}

CLobbyApp::CLobbyApp() = default;

CLobbyApp::~CLobbyApp() = default;

// With folder C:\App and filename=report.exe in the ini file, the reporter becomes
// C:\App\report.exe. A path too long for the field is cut and still terminated. The mini dump flag
// is set in any case; fulldump only adds to it.
void CLobbyApp::FillCrashConfig(const std::string& folder, SEH_CONFIG* config)
{
    std::memset(config, 0, sizeof *config);
    std::string ini = folder + "\\trapwell.ini";
    char name[260] = {};
    GetPrivateProfileStringA("reporter", "filename", "", name, sizeof name, ini.c_str());
    UINT fullDump = GetPrivateProfileIntA("reporter", "fulldump", 0, ini.c_str());
    config->flags = SEH_MINI_DUMP | (fullDump ? SEH_FULL_DUMP : 0);
    std::string reporter = folder + "\\" + name;
    lstrcpynA(config->reporter, reporter.c_str(), sizeof config->reporter);
}

void CLobbyApp::EnableCrashRecorder(const SEH_CONFIG& config)
{
    EnableSEH(1, &config);
}

CMainFrame* CLobbyApp::MakeMainFrame()
{
    // Gives null instead of throwing when memory runs out, which InitInstance tests for.
    return new (std::nothrow) CMainFrame;
}

bool CLobbyApp::CreateFrameWindow(CMainFrame* frame)
{
    return frame->LoadFrame(IDI_LOBBY, WS_OVERLAPPEDWINDOW);
}

INT_PTR CLobbyApp::RunLoginDialog(CLoginDlg& dialog)
{
    return dialog.DoModal();
}

int CLobbyApp::ShowAdvise(const char* url, const RECT& window, const RECT& button, int timeoutMs)
{
    return ShowAdviseWindow(url, window, button, timeoutMs);
}

bool CLobbyApp::StartSkin()
{
    g_skinListeners.SetUiThreadId(GetCurrentThreadId());
    if (!m_skin.Load((m_folder + "\\Glazel.dll").c_str()))
        return false;
    // Registered before Create, so the engine can be reached even if Create fails; users therefore
    // check its handle as well.
    SetSkinImageEngine(&m_skin);
    return m_skin.Create();
}

// The stored skin, or "basic" when the stored one cannot be loaded.
void CLobbyApp::LoadSkin(CMainFrame* frame)
{
    void* engine = m_skin.GetHandle();
    if (!engine)
        return;
    CString path;
    frame->GetSkinFile(FALSE, path);
    if (!m_skin.SkinEngineLoadTheme(engine, path)) {
        path = CString((m_folder + "\\SkinTheme\\basic\\Skin.xml").c_str());
        // If the fallback fails too, m_loadedSkin is left empty.
        if (!m_skin.SkinEngineLoadTheme(engine, path))
            path.Empty();
    }
    m_loadedSkin = path;
    m_skin.SkinEngineApplyTheme(engine);
}

// An early end: the hidden frame goes with it, and nothing of it is left
// for the shutdown.
BOOL CLobbyApp::EndEarly()
{
    if (m_frame) {
        CMainFrame* frame = m_frame;
        // The app lets go of the frame before destroying it, so code that runs during the
        // destruction finds no half-dead frame here.
        m_frame = nullptr;
        if (m_pMainWnd == frame)
            m_pMainWnd = nullptr;
        if (frame->m_hWnd)
            frame->DestroyWindow();
        delete frame;
        // The frame's window posts the end of the message loop as it goes;
        // no loop runs after an early end.
        MSG quit;
        // Left in the queue, a quit message would end the next GetMessage loop on this thread at
        // once.
        while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) { }
    }
    return FALSE;
}

BOOL CLobbyApp::InitInstance()
{
    if (m_folder.empty())
        m_folder = RunningProgramFolder();
    InitCommonControls();
    CWinApp::InitInstance();

    if (FAILED(OleInitialize(nullptr))) {
        CString text;
        text.LoadString(IDS_OLE_INIT_FAILED);
        MessageBoxA(nullptr, text, kLobbyCaption, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    m_oleStarted = true;

    uint32_t claim = LC_CreateInstanceGuard(kInstanceName);
    if (claim == kOtherInstanceRuns) {
        LC_ActivateOtherInstance();
        return FALSE;
    }
    // Any other nonzero code means the guard is not held, so the start ends here as well.
    if (claim != 0)
        return FALSE;
    m_guardHeld = true;

    // A second test besides the guard, by the property on the main window. It must come before
    // SetPropA below, or this process would find itself.
    HWND running = nullptr;
    EnumWindows(&FindRunningInstance, reinterpret_cast<LPARAM>(&running));
    if (running && IsWindow(running))
        return FALSE;

    SEH_CONFIG crash;
    FillCrashConfig(m_folder, &crash);
    EnableCrashRecorder(crash);

    ConfigureAppTrace(m_folder.c_str());

    GdiPlusEnsureStarted();
    // The result is not needed: LoadSkin returns early when there is no engine handle.
    StartSkin();

    m_frame = MakeMainFrame();
    if (!m_frame)
        return FALSE;
    m_frame->SetProgramFolder(m_folder);
    LoadSkin(m_frame);
    m_pMainWnd = m_frame;

    // The buffer belongs to the app, so ExitInstance can still read it when the frame is gone.
    m_frame->SetAdviseUrlBuffer(m_adviseUrl);
    if (!CreateFrameWindow(m_frame))
        return EndEarly();
    // Marked before the login dialog opens, so a second start finds this one during the login too.
    SetPropA(m_frame->m_hWnd, kAppCheckProperty, reinterpret_cast<HANDLE>(kAppCheckValue));

    CLoginDlg dialog(m_frame->m_hWnd);
    dialog.SetFrame(m_frame);
    dialog.SetFirstLogin(m_firstLogin);
    INT_PTR ended = RunLoginDialog(dialog);
    // A dialog that could not come up ends the start as a cancel does.
    if (ended == IDCANCEL || ended == -1)
        return EndEarly();

    m_firstLogin = 0;
    // Refers to a record inside the dialog, so it is valid only while the dialog object lives.
    const UPD_PROXY_INFO& proxy = dialog.GetProxyRecord();
    m_frame->SetProxyInfo(static_cast<uint32_t>(proxy.type), proxy.host,
                          static_cast<uint16_t>(proxy.port), proxy.user, proxy.password);

    m_frame->ShowWindow(SW_SHOWMAXIMIZED);
    m_frame->UpdateWindow();
    LC_StoreMainWindow(m_frame->m_hWnd);
    m_frame->ShowSecurityTip();
    return TRUE;
}

// Centres a 300 by 300 popup: a 1920 by 1080 screen gives left 810, top 390, right 1110, bottom
// 690. The button's rectangle is relative to the popup, 51 wide and 21 high near its top right
// corner.
void AdviseRects(int screenWidth, int screenHeight, RECT* window, RECT* button)
{
    window->left = (screenWidth - 300) / 2;
    window->top = (screenHeight - 300) / 2;
    window->right = window->left + 300;
    window->bottom = window->top + 300;
    *button = {246, 3, 297, 24};
}

int CLobbyApp::ExitInstance()
{
    // Released before the advert, which can stay up for 30 seconds, so the guard is not held all
    // that time.
    if (m_guardHeld) {
        LC_CloseInstanceGuard();
        m_guardHeld = false;
    }
    if (m_adviseUrl[0]) {
        RECT window, button;
        AdviseRects(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), &window, &button);
        ShowAdvise(m_adviseUrl, window, button, 30000);
    }
    // Must follow the advert, whose popup and button are skinned through this engine.
    m_skin.Shutdown();
    SetSkinImageEngine(nullptr);
    GdiPlusShutdown();
    // OleUninitialize has to match a successful OleInitialize, and it comes after the browser and
    // the skin are finished.
    if (m_oleStarted) {
        OleUninitialize();
        m_oleStarted = false;
    }
    return CWinApp::ExitInstance();
}
