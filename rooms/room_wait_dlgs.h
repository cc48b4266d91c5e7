// The room window's boxes around sitting down and looking on:
//   CSitDownDlg  progress box centred over a window; starts the game client
//   CLookonDlg   the same box beside the table area, for watching
//   CEnterPSWDlg asks for a table's password
// The two progress boxes show "正在读取数据…", ignore Enter and Escape and
// close only when LC_StartGameClient returns: IDOK on 0, IDCANCEL with the
// result kept otherwise. All three end with IDABORT through EndStep.
#pragma once

#include "core/room/room_records.h"
#include "fx/gdi.h"
#include "fx/string.h"
#include "rooms/room_step.h"
#include "shell/op_dlg.h"
#include "shell/skin_listener.h"

#include <stdint.h>

// What the two progress boxes share: the text, the skin key, the keys
// ignored and the operation.
class CRoomStartDlg : public COPDlg, public CSkinChangeListener, public CRoomStepEnd {
public:
    explicit CRoomStartDlg(HWND parent);

    // -1 until the operation failed; then the failure's result code.
    int GetResult() const { return m_result; }
    const CString& GetText() const { return m_text; }

    BOOL OnInitDialog() override;
    void RunOperation() override;
    void OnOK() override { }
    void OnCancel() override { }
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();

    ENTERED_ROOM* m_room = nullptr;
    CString m_text;
    int m_result = -1;

    FX_DECLARE_MESSAGE_MAP()
};

class CSitDownDlg : public CRoomStartDlg {
public:
    explicit CSitDownDlg(HWND parent = nullptr) : CRoomStartDlg(parent) { }

    // centreOver: the window the box is centred over (the table area).
    void Setup(ENTERED_ROOM* room, HWND centreOver);

    BOOL OnInitDialog() override;

private:
    HWND m_centreOver = nullptr;
};

class CLookonDlg : public CRoomStartDlg {
public:
    enum : COLORREF { kBackColour = 0x804E23 };

    explicit CLookonDlg(HWND parent = nullptr);

    // (x, y): screen point; the box's left edge goes to x, its vertical
    // centre to y.
    void Setup(ENTERED_ROOM* room, int x, int y);

    BOOL OnInitDialog() override;

protected:
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT message);
    LRESULT OnNcCalcSize(WPARAM, LPARAM);

    FX_DECLARE_MESSAGE_MAP()

private:
    int m_x = 0, m_y = 0;
    CBrush m_brush;
};

class CEnterPSWDlg : public CDialog, public CRoomStepEnd {
public:
    enum { kMaxPassword = 16 };

    explicit CEnterPSWDlg(HWND parent = nullptr);

    // After IDOK: what was typed, at most 16 characters.
    const CString& GetPassword() const { return m_password; }

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    HWND m_ownerWindow;
    CString m_password;
};
