// The compact download dialog's picture (its progress control 1006): the
// range and position carry the byte progress, while the control shows only
// the animated picture, drawn off screen and copied, without border or
// background erase.
#pragma once

#include "fx/wnd.h"

#include <cstdint>

class CAnimatedImage;

class CSkinProgressCtrl : public CWnd {
public:
    enum : uint32_t { MODE_NONE = 0, MODE_IMAGE = 1 };

    // Binds to the dialog's control and takes its border away.
    bool Bind(HWND dialog, UINT id);
    // Mode 1 shows the image (not owned; it must outlive mode 1) and
    // animates it from the next paint on; mode 0 shows nothing.
    void SetImage(uint32_t mode, CAnimatedImage* image);
    uint32_t Mode() const { return m_mode; }

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(HDC) { return TRUE; }
    LRESULT OnNcCalcSize(WPARAM, LPARAM) { return 0; }
    void OnNcPaint(HRGN) { }
    LRESULT OnSkinCheck(WPARAM size, LPARAM buffer);
    void OnDestroy();

    FX_DECLARE_MESSAGE_MAP()

private:
    static int OnFrame(CAnimatedImage* image, void* self);

    uint32_t m_mode = MODE_NONE;
    CAnimatedImage* m_image = nullptr;
    uint32_t m_skinned = 0;
    uint32_t m_notAnimated = 0;
};
