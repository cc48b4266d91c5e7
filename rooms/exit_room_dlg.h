// CExitRoomDlg: the small box shown while one room is left ("正在退出房间，
// 请稍候..."), dark blue without a frame. It leaves the room (seat and
// room) as soon as it is shown and ends with IDOK when that succeeded.
#pragma once

#include "shell/op_dlg.h"
#include "shell/skin_listener.h"

struct ENTERED_ROOM;

class CExitRoomDlg : public COPDlg, public CSkinChangeListener {
public:
    explicit CExitRoomDlg(HWND parent = nullptr);
    ~CExitRoomDlg() override;

    void SetRoom(ENTERED_ROOM* room) { m_room = room; }

    BOOL OnInitDialog() override;
    void RunOperation() override;
    void OnOK() override { }
    void OnCancel() override { }
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    static const COLORREF kColour;

protected:
    void OnDestroy();
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT message);
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);

    FX_DECLARE_MESSAGE_MAP()

private:
    ENTERED_ROOM* m_room = nullptr;
    HBRUSH m_brush = nullptr;
};
