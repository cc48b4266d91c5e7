// The update runner: CThreadedModalDlg runs one work function on a worker
// thread under its own modal loop, so that the UI thread keeps handling the
// messages the work sends; CUpdateRunDlg makes that work one SmartUpgrade
// call. The three updater exports are reached through a replaceable table,
// so that tests can script whole update sessions.
#pragma once

#include "fx/dialog.h"
#include "updater/include/wendrel.h"

#include <windows.h>

#include <cstdint>

// The updater's exports as the lobby calls them.
struct UPDATER_EXPORTS {
    int32_t(WINAPI* smartUpgrade)(char** listUrls, int32_t urlCount, int32_t* urlIndex,
                                  UPD_PROXY_INFO* proxy, int32_t timeLimitMs, char* programFolder,
                                  char* tempFolder, char* helperProgram, UPD_OPTIONS* options,
                                  HWND callerWindow);
    int32_t(WINAPI* downloadDialog)(UPD_DOWNLOAD_INFO* info, UPD_DIALOG_REQUEST* request,
                                    HWND parent);
    int32_t(WINAPI* selectDialog)(uint32_t wParam, uint32_t lParam, HWND parent);
};

// The table in use: Wendrel's own exports unless one was set.
const UPDATER_EXPORTS& GetUpdaterExports();
// Replaces the table (null: Wendrel's own again). The table must outlive
// its use; set it only while no update runs.
void SetUpdaterExports(const UPDATER_EXPORTS* exports);

class CThreadedModalDlg : public CDialog {
public:
    explicit CThreadedModalDlg(HWND parent = nullptr);
    ~CThreadedModalDlg() override;

    // Runs DoWork(param) on a worker thread while this thread runs the
    // window's modal loop; shown from the template when show is set, else
    // as a hidden 1 x 1 popup. FALSE when the window or the thread could
    // not be made (the result then stays -1).
    BOOL Run(BOOL show, UINT templateId, BOOL disableParent, void* param);
    int GetResult() const { return m_result; }
    // The window the run window belongs to (when the object was made
    // before its owner's window).
    void SetOwner(HWND parent) { m_ownerHint = parent; }
    uint32_t GetCancelFlag() const { return m_cancelFlag; }

    // Enter does not close the dialog; Escape and the close box only set
    // the cancel flag, which the work may read.
    void OnOK() override;
    void OnCancel() override;

protected:
    virtual LRESULT OnThreadCall(WPARAM wParam, LPARAM lParam);
    virtual int DoWork(void* param);

    bool ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    static unsigned __stdcall ThreadProc(void* self);
    bool CreateRunWindow(BOOL show, UINT templateId, HWND parent);

    int m_result = -1;
    volatile uint32_t m_cancelFlag = 0;
    void* m_param = nullptr;
    HWND m_runWindow = nullptr;
    HWND m_ownerHint = nullptr;
};

// One SmartUpgrade call's ten arguments, held by the caller for the call.
struct UPGRADE_ARGS {
    char** listUrls;
    int32_t urlCount;
    int32_t* urlIndex;
    UPD_PROXY_INFO* proxy;
    int32_t timeLimitMs;
    char* programFolder;
    char* tempFolder;
    char* helperProgram;
    UPD_OPTIONS* options;
    HWND callerWindow;
};

class CUpdateRunDlg : public CThreadedModalDlg {
public:
    explicit CUpdateRunDlg(HWND parent = nullptr) : CThreadedModalDlg(parent) { }

    // The session's result (an UPD_ code), or -1 when the runner could not
    // start its window or thread. Blocks in the runner's modal loop.
    int RunSmartUpgrade(char** listUrls, int32_t urlCount, int32_t* urlIndex, UPD_PROXY_INFO* proxy,
                        int32_t timeLimitMs, char* programFolder, char* tempFolder,
                        char* helperProgram, UPD_OPTIONS* options, HWND callerWindow);
    // For the caller's WM_UPD_SELECT_FILES and WM_UPD_SHOW_DOWNLOAD.
    int ShowSelectDialog(WPARAM wParam, LPARAM lParam, HWND parent);
    int ShowDownloadDialog(WPARAM wParam, LPARAM lParam, HWND parent);

protected:
    int DoWork(void* param) override;
};
