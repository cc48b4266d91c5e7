// CDialog: a dialog from a template in the framework's resource module, or
// in a module of its own (SetResourceModule), modal (DoModal) or modeless
// (Create). Enter and Escape reach OnOK and
// OnCancel through the dialog manager (IDOK / IDCANCEL commands).
//
// EndDialog rule: within one modal run the first EndDialog decides the
// result; later calls return false and change nothing. On a modeless
// dialog every EndDialog hides it and records its result.
// OnInitDialog returning -1 ends the dialog with -1 before it is shown.
#pragma once

#include "fx/wnd.h"

class FX_API CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, HWND parent = nullptr);

    // Runs the dialog: its result, or -1 when it could not be created.
    virtual INT_PTR DoModal();
    // Creates it modeless as a child or owned window of the parent.
    bool Create(UINT templateId = 0, HWND parent = nullptr);
    bool EndDialog(int result);

    // The module this dialog takes its template and the controls' pictures
    // from, and where its own code loads strings and pictures; the
    // framework's process-wide module unless set. Other dialogs, made on the
    // same thread meanwhile, keep theirs.
    void SetResourceModule(HINSTANCE module) { m_resourceModule = module; }
    HINSTANCE GetResourceModule() const;

    UINT GetTemplateId() const { return m_templateId; }
    HWND GetParentHwnd() const { return m_parentHwnd; }
    // The result recorded by the last EndDialog (-1 before any).
    int GetEndResult() const { return m_result; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* msg) override;

    // For tests: called with each modal dialog once it is created and
    // initialised, just before its message loop starts; the hook may post
    // messages to it, press its buttons or end it.
    using ModalHook = void (*)(CDialog* dialog, void* context);
    static void SetModalHook(ModalHook hook, void* context);

protected:
    bool ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnModalIdle() override;

private:
    bool CreateFromTemplate(const DLGTEMPLATE* dialogTemplate, HWND parent);

    UINT m_templateId;
    HWND m_parentHwnd;
    HINSTANCE m_resourceModule = nullptr;
    bool m_modal = false;
    bool m_ended = false;
    bool m_showOnIdle = false;
    int m_result = -1;
};
