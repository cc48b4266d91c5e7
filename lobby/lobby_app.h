// CLobbyApp: the program's application object. InitInstance brings the
// lobby up in a fixed order (common controls and OLE, the single-instance
// claim, the crash recorder, the trace, GDI+ and the skin engine, the main
// frame, the login, the maximised frame); ExitInstance lets the claim go,
// shows the logout advert and shuts the skin engine down.
#pragma once

#include "crashrec/trapwell.h"
#include "fx/app.h"
#include "shell/skin_engine.h"

#include <windows.h>

#include <cstdint>
#include <string>

class CLoginDlg;
class CMainFrame;

// The window property that marks the lobby's main frame.
extern const char* const kAppCheckProperty;
constexpr UINT_PTR kAppCheckValue = 1894;
// The single-instance name.
extern const char* const kInstanceName;

// Results of ShowAdviseWindow.
enum : int {
    ADVISE_CLOSED = 0,       // closed by its button
    ADVISE_TIMED_OUT = 1,    // the time-out's timer id
    ADVISE_NO_POPUP = 2,     // the popup could not be made
    ADVISE_NO_BROWSER = 3,   // the browser could not be made
};
// The advert popup's close button.
constexpr UINT kAdviseCloseId = 10;

// The logout advert: a popup at the window rectangle showing the page,
// with a close button at the button rectangle (popup coordinates); closes
// by its button or after the time-out (-1: none).
int ShowAdviseWindow(const char* url, const RECT& window, const RECT& button, int timeoutMs);

// Where the advert popup goes (300 × 300, centred on the primary screen)
// and its close button (51 × 21, 3 pixels from the top and right edges).
void AdviseRects(int screenWidth, int screenHeight, RECT* window, RECT* button);

// Top-level window enumeration: stops at a window whose property
// "_APP_CHECK_ABC_" is 1894, storing it through the HWND* in lParam.
BOOL CALLBACK FindRunningInstance(HWND window, LPARAM lParam);

class CLobbyApp : public CWinApp {
public:
    CLobbyApp();
    ~CLobbyApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The folder the settings are read from (no trailing backslash); the
    // running program's folder unless set before InitInstance.
    void SetProgramFolder(const std::string& folder) { m_folder = folder; }
    const std::string& GetProgramFolder() const { return m_folder; }

    CSkinEngine& GetSkinEngine() { return m_skin; }
    void* GetSkinEngineHandle() const { return m_skin.GetHandle(); }
    uint8_t IsFirstLogin() const { return m_firstLogin; }
    const char* GetAdviseUrl() const { return m_adviseUrl; }
    CMainFrame* GetMainFrame() const { return m_frame; }
    // The skin the start-up loaded (its Skin.xml), after a fallback too.
    const CString& GetLoadedSkin() const { return m_loadedSkin; }

    // The crash recorder's configuration for a program folder, as start-up
    // fills it from that folder's trapwell.ini.
    static void FillCrashConfig(const std::string& folder, SEH_CONFIG* config);

protected:
    // The steps that reach outside; tests replace them.
    virtual void EnableCrashRecorder(const SEH_CONFIG& config);
    virtual CMainFrame* MakeMainFrame();
    virtual bool CreateFrameWindow(CMainFrame* frame);
    virtual INT_PTR RunLoginDialog(CLoginDlg& dialog);
    virtual int ShowAdvise(const char* url, const RECT& window, const RECT& button, int timeoutMs);

private:
    bool StartSkin();
    void LoadSkin(CMainFrame* frame);
    BOOL EndEarly();

    std::string m_folder;
    CSkinEngine m_skin;
    uint8_t m_firstLogin = 1;
    char m_adviseUrl[256] = {};
    CMainFrame* m_frame = nullptr;
    CString m_loadedSkin;
    bool m_oleStarted = false;
    bool m_guardHeld = false;
};
