/*
 * Shows an animated picture in a subclassed dialog control. Bind attaches the control and strips
 * its border, and SetImage stores a borrowed image and asks for a repaint. The first paint after
 * that starts the animation; from then on OnFrame repaints the window at once and steps the image.
 * Painting, ticks and SetImage share m_mode and m_image, so clearing them stops the drawing and
 * makes later ticks return 0.
 */
#include "updater/dialogs/skin_progress_ctrl.h"

#include "updater/dialogs/dialog_module.h"
#include "updater/support/animated_image.h"

FX_BEGIN_MESSAGE_MAP(CSkinProgressCtrl, CWnd)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
FX_ON_WM_NCPAINT(OnNcPaint)
FX_ON_REGISTERED_MESSAGE(g_wendrelSkinCheck, OnSkinCheck)
FX_ON_WM_DESTROY(OnDestroy)
FX_END_MESSAGE_MAP()

bool CSkinProgressCtrl::Bind(HWND dialog, UINT id)
{
    if (!SubclassDlgItem(id, dialog))
        return false;
    m_skinned = 1;
    m_notAnimated = 1;
    ModifyStyle(WS_BORDER, 0);
    ModifyStyleEx(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, 0);
    // SWP_FRAMECHANGED makes Windows recalculate the frame after the style change; OnNcCalcSize
    // answers 0, so the client area then fills the whole window.
    SetWindowPos(nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void CSkinProgressCtrl::SetImage(uint32_t mode, CAnimatedImage* image)
{
    m_mode = mode;
    m_image = mode == MODE_IMAGE ? image : nullptr;
    m_notAnimated = 1;
    if (m_hWnd)
        Invalidate(false);
}

void CSkinProgressCtrl::OnPaint()
{
    PAINTSTRUCT paint;
    HDC screen = BeginPaint(m_hWnd, &paint);
    const CRect client = GetClientRect();
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.Width(), client.Height());
    if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The dialog's own background, skinned or not, behind the picture.
        HBRUSH background = reinterpret_cast<HBRUSH>(
            ::SendMessageA(GetParent(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(memory),
                           reinterpret_cast<LPARAM>(m_hWnd)));
        FillRect(memory, &client, background ? background : GetSysColorBrush(COLOR_BTNFACE));
        if (m_mode == MODE_IMAGE && m_image) {
            m_image->DrawOn(memory, POINT{0, 0});
            if (m_notAnimated) {
                // Cleared before the start so that later paints, including those OnFrame forces,
                // do not start the animation again; SetImage sets it for the next image.
                m_notAnimated = 0;
                m_image->StartAnimation(m_hWnd, &CSkinProgressCtrl::OnFrame, this);
            }
        }
        BitBlt(screen, 0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
        // A bitmap still selected into a device context cannot be deleted, so the old one goes
        // back first.
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    EndPaint(m_hWnd, &paint);
}

// Each due tick: draw the current frame and step to the next one, while the
// control lives.
int CSkinProgressCtrl::OnFrame(CAnimatedImage* image, void* self)
{
    auto* control = static_cast<CSkinProgressCtrl*>(self);
    if (!control->m_hWnd || control->m_mode != MODE_IMAGE || control->m_image != image)
        return 0;
    control->Invalidate(false);
    // Paints without waiting for the message queue, so the current frame is drawn before NextFrame
    // moves on.
    control->UpdateWindow();
    image->NextFrame();
    return 1;
}

LRESULT CSkinProgressCtrl::OnSkinCheck(WPARAM size, LPARAM buffer)
{
    AnswerSkinKey(size, buffer, "Lobby.EnterRoom.ProgressCtrl");
    return 0;
}

void CSkinProgressCtrl::OnDestroy()
{
    m_mode = MODE_NONE;
    m_image = nullptr;
    Default();
}
