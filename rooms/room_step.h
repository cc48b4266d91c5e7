// CRoomStepEnd: what the room window's modal dialogs share so that the
// window can be torn down while one of them runs. When the room goes away
// (WM_ROOM_LEAVE) the window calls EndStep on the dialog it is running: the
// dialog ends at once with IDABORT, or, while a platform call of its own is
// under way, as soon as that call returns, and it makes no further call or
// owner call. After DoModal the window reads WasStepEnded(): when true the
// step that ran the dialog stops there, and the window then posts its
// WM_ROOM_CLOSED.
#pragma once

#include "fx/dialog.h"

class CRoomStepEnd {
public:
    explicit CRoomStepEnd(CDialog* dialog) : m_dialog(dialog) { }
    CRoomStepEnd(const CRoomStepEnd&) = delete;
    CRoomStepEnd& operator=(const CRoomStepEnd&) = delete;

    void EndStep()
    {
        m_stepEnded = true;
        OnStepEnd();
        if (m_dialog->GetSafeHwnd())
            m_dialog->EndDialog(IDABORT);
    }
    bool WasStepEnded() const { return m_stepEnded; }

protected:
    ~CRoomStepEnd() = default;
    // Closes what the dialog itself has open on top of it.
    virtual void OnStepEnd() { }

private:
    CDialog* m_dialog;
    bool m_stepEnded = false;
};
