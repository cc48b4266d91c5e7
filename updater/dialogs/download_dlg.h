// The download dialogs: the full one (template 1002: the current file's
// address, a bar for the file and one for the run, hiding behind a hot key)
// and the compact borderless one (template 1006: an animated picture and a
// percentage). Both take the session's progress messages, sent from the
// session's and the download threads, and answer each with the user's
// cancel decision; the cancel question holds every answer until the user
// has decided.
#pragma once

#include "fx/dialog.h"
#include "updater/dialogs/byte_progress.h"
#include "updater/dialogs/download_cancel_dlg.h"
#include "updater/dialogs/skin_progress_ctrl.h"
#include "updater/include/wendrel.h"

#include <cstdint>
#include <optional>

class CAnimatedImage;

class CDownloadDlgBase : public CDialog {
public:
    // The start data is copied; request.dialog gets the window and the
    // sent message carrying the request is replied to once the dialog
    // exists, so that the session goes on while the dialog runs.
    CDownloadDlgBase(UINT templateId, const UPD_DOWNLOAD_INFO& info, UPD_DIALOG_REQUEST* request,
                     HWND parent);

    uint32_t Cancelled() const { return m_cancelled; }
    bool QuestionOpen() const { return m_question && m_question->IsOpen(); }

    BOOL OnInitDialog() override;
    // The cancel question.
    void OnCancel() override;
    // Enter does not end a download.
    void OnOK() override { }

protected:
    // The dialog's own part of each progress message.
    virtual void OnPrepare(const UPD_PROGRESS_ARGS&) { }
    virtual void OnDownloading(const UPD_PROGRESS_ARGS&) { }
    virtual void OnFileDone(const UPD_PROGRESS_ARGS&) { }
    virtual void OnUnzipping(const char*) { }

    // Every progress message: the dialog's part, then the wait for an open
    // question, then the answer (the cancelled flag) into lParam's i32.
    LRESULT OnPrepareMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnDownloadingMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnProgressMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnFileDoneMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnUnzippingMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnRunDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnDialogEnd(WPARAM wParam, LPARAM lParam);

    // Sets a control's text unless it already reads the same, ignoring case.
    void SetTextIfDiffers(int id, const char* text) const;
    LRESULT Answer(LPARAM lParam);

    UPD_DOWNLOAD_INFO m_info;

    FX_DECLARE_MESSAGE_MAP()

private:
    // Handles this thread's messages until the open question's end comes
    // by, which is posted again for the question's own loop.
    void WaitForQuestion();

    UPD_DIALOG_REQUEST* m_request;
    std::optional<CDownloadCancelDlg> m_question;
    uint32_t m_cancelled = 0;
};

class CUpgradeDownloadDlg : public CDownloadDlgBase {
public:
    static constexpr uint32_t kDefaultHotKey = MAKELONG(VK_F2, MOD_CONTROL);  // Ctrl+F2

    CUpgradeDownloadDlg(const UPD_DOWNLOAD_INFO& info, UPD_DIALOG_REQUEST* request, HWND parent);

    BOOL OnInitDialog() override;
    uint32_t HotKeyId() const { return m_hotKeyId; }

protected:
    void OnPrepare(const UPD_PROGRESS_ARGS& args) override;
    void OnDownloading(const UPD_PROGRESS_ARGS& args) override;
    void OnFileDone(const UPD_PROGRESS_ARGS& args) override;
    void OnUnzipping(const char* archive) override;

    void OnHideClicked();
    LRESULT OnHotKey(WPARAM id, LPARAM);
    void OnDestroy();

    FX_DECLARE_MESSAGE_MAP()

private:
    void ShowFileBar() const;
    void ReleaseHotKey();

    CByteProgress m_file;
    uint32_t m_hotKeyId = 0;
};

class CUpgradeDownloadDlg2 : public CDownloadDlgBase {
public:
    CUpgradeDownloadDlg2(const UPD_DOWNLOAD_INFO& info, UPD_DIALOG_REQUEST* request, HWND parent);

    BOOL OnInitDialog() override;

protected:
    void OnDownloading(const UPD_PROGRESS_ARGS& args) override;
    void OnFileDone(const UPD_PROGRESS_ARGS& args) override;

    LRESULT OnSkinCheck(WPARAM size, LPARAM buffer);
    void OnDestroy();

    FX_DECLARE_MESSAGE_MAP()

private:
    void ShowProgress() const;

    CSkinProgressCtrl m_picture;
    CAnimatedImage* m_image = nullptr;
    CByteProgress m_run;
};
