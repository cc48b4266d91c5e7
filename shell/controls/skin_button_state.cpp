/*
 * Works out the button's next step from plain values, without window calls, so the caller has to
 * carry out the capture, repaint and command flags itself. Leaving is settled first, then an inert
 * button, then a point off or on the button.
 */
#include "shell/controls/skin_button_state.h"

SKIN_BTN_STEP SkinButtonMouseStep(const SKIN_BTN_INPUT& in)
{
    SKIN_BTN_STEP out = {};
    out.state = in.state;
    out.holdsCapture = in.holdsCapture;

    if (in.op == SBM_MOUSELEAVE) {
        if (in.inert) {
            out.result = 1;
            return out;
        }
        // The button's own capture goes, whoever holds the mouse now.
        out.releaseCapture = in.holdsCapture;
        out.holdsCapture = false;
        out.state = SBS_NORMAL;
        out.repaint = out.state != in.state;
        return out;
    }
    if (in.inert)
        return out;

    if (!in.onButton) {
        out.releaseCapture = in.holdsCapture && in.ownerHasCapture;
        // A capture the owner lost meanwhile is not this button's any more.
        out.holdsCapture = false;
        out.state = SBS_NORMAL;
        out.result = 0;
    } else {
        out.result = 1;
        switch (in.op) {
        // The second press of a double click counts as a press, so the button shows it like the
        // first.
        case SBM_LBUTTONDOWN:
        case SBM_LBUTTONDBLCLK: out.state = SBS_PRESSED; break;
        case SBM_LBUTTONUP:
            out.state = SBS_HOVER;
            out.sendCommand = true;
            break;
        case SBM_MOUSEMOVE:
            out.state = in.leftButtonDown ? SBS_PRESSED : SBS_HOVER;
            // Holding the capture during hover keeps moves coming to the owner after the mouse
            // leaves the rectangle, so the state can return to normal.
            if (!in.ownerHasCapture) {
                out.takeCapture = true;
                out.holdsCapture = true;
            }
            break;
        case SBM_MOUSELEAVE: break;
        }
    }
    out.repaint = out.state != in.state;
    return out;
}
