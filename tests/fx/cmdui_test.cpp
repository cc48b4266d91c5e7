// Command-state updates: a control's CCmdUI reaches the update handler of
// its owner's message map (or of a base class's map), and the application's
// idle round makes the controls ask.
#include "fx/app.h"
#include "fx/frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const UINT kSave = 2001;
const UINT kPrint = 2002;
const UINT kHelp = 2003;  // no handler anywhere

class COwnerBase : public CFrameWnd {
protected:
    FX_DECLARE_MESSAGE_MAP()
    void OnUpdatePrint(CCmdUI* ui) { ui->SetText("打印"); }
};

FX_BEGIN_MESSAGE_MAP(COwnerBase, CFrameWnd)
FX_ON_UPDATE_COMMAND_UI(kPrint, OnUpdatePrint)
FX_END_MESSAGE_MAP()

class COwner : public COwnerBase {
public:
    bool loggedIn = false;
    int saveUpdates = 0;

protected:
    FX_DECLARE_MESSAGE_MAP()
    void OnUpdateSave(CCmdUI* ui)
    {
        ++saveUpdates;
        EXPECT_EQ(kSave, ui->m_nID);
        ui->Enable(loggedIn);
        ui->SetCheck(loggedIn ? 1 : 0);
    }
};

FX_BEGIN_MESSAGE_MAP(COwner, COwnerBase)
FX_ON_UPDATE_COMMAND_UI(kSave, OnUpdateSave)
FX_END_MESSAGE_MAP()

struct Answer {
    UINT id;
    bool handled;
    int enable;
    int check;
    bool hasText;
    std::string text;
};

// A child that asks its parent about three commands at idle time, as the
// skinned bars do.
class CAsker : public CWnd {
public:
    std::vector<Answer> answers;

protected:
    FX_DECLARE_MESSAGE_MAP()
    void OnIdleUpdate()
    {
        for (UINT id : {kSave, kPrint, kHelp}) {
            CCmdUI ui(id);
            bool handled = ui.DoUpdate(GetParent());
            answers.push_back(
                {id, handled, ui.GetEnable(), ui.GetCheck(), ui.HasText(), ui.GetText()});
        }
    }
};

FX_BEGIN_MESSAGE_MAP(CAsker, CWnd)
FX_ON_IDLE_UPDATE_CMDUI(OnIdleUpdate)
FX_END_MESSAGE_MAP()

class CIdleApp : public CWinApp { };

TEST(CommandStateUpdate, IdleRoundAsksTheOwnersHandlersThroughItsMapAndItsBasesMap)
{
    COwner owner;
    ASSERT_TRUE(owner.Create("命令状态", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100)));
    CAsker asker;
    ASSERT_TRUE(asker.Create(nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), owner.m_hWnd, 7));
    CIdleApp app;
    app.m_pMainWnd = &owner;

    app.OnIdle(0);
    ASSERT_EQ(3u, asker.answers.size());
    const Answer& save = asker.answers[0];
    EXPECT_TRUE(save.handled);
    EXPECT_EQ(0, save.enable);
    EXPECT_EQ(0, save.check);
    EXPECT_FALSE(save.hasText);
    const Answer& print = asker.answers[1];
    EXPECT_TRUE(print.handled);
    EXPECT_EQ(-1, print.enable);
    EXPECT_EQ(-1, print.check);
    EXPECT_TRUE(print.hasText);
    EXPECT_EQ("打印", print.text);
    const Answer& help = asker.answers[2];
    EXPECT_FALSE(help.handled);
    EXPECT_EQ(-1, help.enable);
    EXPECT_FALSE(help.hasText);

    // Later rounds of the same idle time do not ask again; a new idle time
    // sees the owner's new state.
    app.OnIdle(1);
    EXPECT_EQ(3u, asker.answers.size());
    owner.loggedIn = true;
    app.OnIdle(0);
    ASSERT_EQ(6u, asker.answers.size());
    EXPECT_EQ(1, asker.answers[3].enable);
    EXPECT_EQ(1, asker.answers[3].check);
    EXPECT_EQ(2, owner.saveUpdates);

    app.m_pMainWnd = nullptr;
    owner.DestroyWindow();
}

TEST(CommandStateUpdate, NoTargetOrAWindowOutsideTheFrameworkAnswersNothing)
{
    CCmdUI ui(kSave);
    EXPECT_FALSE(ui.DoUpdate(nullptr));
    HWND plain =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, plain);
    EXPECT_FALSE(ui.DoUpdate(plain));
    EXPECT_EQ(-1, ui.GetEnable());
    DestroyWindow(plain);
}

}  // namespace
