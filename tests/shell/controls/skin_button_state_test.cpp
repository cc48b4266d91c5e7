/*
 * Checks the decision logic of a skin button without a window. SkinButtonMouseStep gets one mouse
 * event together with the current state and capture flags, and returns the next state plus the
 * actions its caller has to carry out: send the command, take or release the capture, repaint. The
 * first test runs a table of single steps. The second feeds the results of one step into the next
 * to show how two buttons share their owner's capture.
 */
#include "shell/controls/skin_button_state.h"

#include <gtest/gtest.h>

namespace {

// The rarely used flags come last so they can default to false. The braces below follow the member
// order of SKIN_BTN_INPUT instead, with inert third; a mix-up among the bools would still compile.
SKIN_BTN_INPUT In(SKIN_BTN_MOUSE op, int state, bool on, bool left = false, bool ownerHas = false,
                  bool holds = false, bool inert = false)
{
    return {op, state, inert, on, left, ownerHas, holds};
}

TEST(SkinButtonState, Table)
{
    // Two pairs deserve care. With holds set but the owner's capture lost, a move off the button
    // asks for no release, while a leave does. For an inert button a leave gives result 1 and
    // keeps state and holds, whereas a move or release gives 0.
    struct Case {
        const char* name;
        SKIN_BTN_INPUT in;
        int state, result;
        bool command, take, release, holds, repaint;
    } cases[] = {
        {"down on", In(SBM_LBUTTONDOWN, SBS_HOVER, true), SBS_PRESSED, 1, false, false, false,
         false, true},
        {"dblclk on", In(SBM_LBUTTONDBLCLK, SBS_HOVER, true), SBS_PRESSED, 1, false, false, false,
         false, true},
        {"up on", In(SBM_LBUTTONUP, SBS_PRESSED, true, false, true, true), SBS_HOVER, 1, true,
         false, false, true, true},
        // The release alone decides: pressed beside, released over the button.
        {"up on from normal", In(SBM_LBUTTONUP, SBS_NORMAL, true), SBS_HOVER, 1, true, false, false,
         false, true},
        {"move on takes capture", In(SBM_MOUSEMOVE, SBS_NORMAL, true), SBS_HOVER, 1, false, true,
         false, true, true},
        {"move on, left down", In(SBM_MOUSEMOVE, SBS_HOVER, true, true, true, true), SBS_PRESSED, 1,
         false, false, false, true, true},
        {"move on, capture elsewhere", In(SBM_MOUSEMOVE, SBS_NORMAL, true, false, true, false),
         SBS_HOVER, 1, false, false, false, false, true},
        {"move on, no change", In(SBM_MOUSEMOVE, SBS_HOVER, true, false, true, true), SBS_HOVER, 1,
         false, false, false, true, false},
        {"move off releases own", In(SBM_MOUSEMOVE, SBS_HOVER, false, false, true, true),
         SBS_NORMAL, 0, false, false, true, false, true},
        {"move off, owner lost capture", In(SBM_MOUSEMOVE, SBS_HOVER, false, false, false, true),
         SBS_NORMAL, 0, false, false, false, false, true},
        {"up off", In(SBM_LBUTTONUP, SBS_PRESSED, false, false, true, true), SBS_NORMAL, 0, false,
         false, true, false, true},
        {"down off, normal", In(SBM_LBUTTONDOWN, SBS_NORMAL, false), SBS_NORMAL, 0, false, false,
         false, false, false},
        {"leave", In(SBM_MOUSELEAVE, SBS_HOVER, false, false, false, true), SBS_NORMAL, 0, false,
         false, true, false, true},
        {"leave, inert", In(SBM_MOUSELEAVE, SBS_HOVER, false, false, false, true, true), SBS_HOVER,
         1, false, false, false, true, false},
        {"up on, inert", In(SBM_LBUTTONUP, SBS_NORMAL, true, false, false, false, true), SBS_NORMAL,
         0, false, false, false, false, false},
        {"move on, inert", In(SBM_MOUSEMOVE, SBS_NORMAL, true, false, false, false, true),
         SBS_NORMAL, 0, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SKIN_BTN_STEP s = SkinButtonMouseStep(c.in);
        EXPECT_EQ(s.state, c.state) << c.name;
        EXPECT_EQ(s.result, c.result) << c.name;
        EXPECT_EQ(s.sendCommand, c.command) << c.name;
        EXPECT_EQ(s.takeCapture, c.take) << c.name;
        EXPECT_EQ(s.releaseCapture, c.release) << c.name;
        EXPECT_EQ(s.holdsCapture, c.holds) << c.name;
        EXPECT_EQ(s.repaint, c.repaint) << c.name;
    }
}

// Two buttons of one owner; the mouse moves from A onto B. The owner's
// capture is modelled by who set it last.
TEST(SkinButtonState, CaptureBetweenTwoButtons)
{
    // Runs both orders in which the two buttons can see the same move.
    for (bool newFirst : {true, false}) {
        bool ownerHas = true;  // A took it on the earlier move
        bool aHolds = true, bHolds = false;
        // Captures by reference, so the step sees ownerHas as the other button left it. That is
        // what makes the order matter.
        auto moveA = [&] {
            SKIN_BTN_STEP s =
                SkinButtonMouseStep(In(SBM_MOUSEMOVE, SBS_HOVER, false, false, ownerHas, aHolds));
            if (s.releaseCapture)
                ownerHas = false;
            if (s.takeCapture)
                ownerHas = true;
            aHolds = s.holdsCapture;
        };
        // B starts without the capture. It takes it if ownerHas is false at this moment; otherwise
        // it hovers without holding it.
        auto moveB = [&] {
            SKIN_BTN_STEP s =
                SkinButtonMouseStep(In(SBM_MOUSEMOVE, SBS_NORMAL, true, false, ownerHas, bHolds));
            if (s.releaseCapture)
                ownerHas = false;
            if (s.takeCapture)
                ownerHas = true;
            bHolds = s.holdsCapture;
        };
        if (newFirst) {
            // B finds ownerHas true and does not take it; A then releases its own. The owner ends
            // without capture although B is hovered.
            moveB();
            moveA();
            EXPECT_FALSE(bHolds);
            EXPECT_FALSE(ownerHas);
        } else {
            // A releases first, so B finds the capture free and takes it.
            moveA();
            moveB();
            EXPECT_TRUE(bHolds);
            EXPECT_TRUE(ownerHas);
        }
        EXPECT_FALSE(aHolds);
    }
}

}  // namespace
