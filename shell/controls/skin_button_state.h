// The windowless button's reaction to the mouse, as a table without
// windows: from what the owner's message says to the new state, the result
// and what to do with the capture and the command.
#pragma once

enum SKIN_BTN_STATE {
    SBS_NORMAL = 1,
    SBS_HOVER = 2,
    SBS_PRESSED = 3,
    SBS_DISABLED = 4,  // only drawn, never held
};

enum SKIN_BTN_MOUSE {
    SBM_LBUTTONDOWN,
    SBM_LBUTTONUP,
    SBM_MOUSEMOVE,
    SBM_LBUTTONDBLCLK,
    SBM_MOUSELEAVE,
};

struct SKIN_BTN_INPUT {
    SKIN_BTN_MOUSE op;
    int state;             // the state before
    bool inert;            // no owner, disabled or hidden
    bool onButton;         // the point lies on the button
    bool leftButtonDown;   // the key flags hold the left button
    bool ownerHasCapture;  // the owner window holds the mouse capture
    bool holdsCapture;     // this button took that capture
};

struct SKIN_BTN_STEP {
    int state;            // the state after
    int result;           // what the mouse operation returns
    bool sendCommand;     // WM_COMMAND to the owner
    bool takeCapture;     // SetCapture(owner)
    bool releaseCapture;  // ReleaseCapture()
    bool holdsCapture;    // this button's capture flag after
    bool repaint;         // the state changed
};

SKIN_BTN_STEP SkinButtonMouseStep(const SKIN_BTN_INPUT& input);
