/*
 * Checks the two text parsers for skin attributes, then SkinQueryCallback, which decides whether
 * and under which key a window is skinned. A query first goes to the window itself as
 * WM_SKIN_CHANGE_CHECK and, if that settles nothing, to the attached listeners in order. The
 * fixture's window answers from the g_check globals, and FakeSkinned listeners log what they are
 * asked in g_asked, so a test sets the answers, calls Ask and compares result, text and log. Only
 * the thread stored in g_uiThreadId gets its questions passed on.
 */
#include "shell/skin_listener.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ParseSkinAttr, TakesPairsOffTheFront)
{
    struct Step {
        bool ok;
        const char* key;
        const char* value;
        const char* rest;
    };
    struct Case {
        const char* list;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a:1|b:2", {{true, "a", "1", "b:2"}, {true, "b", "2", ""}, {false, "b", "2", ""}}},
        {"a:1|", {{true, "a", "1", ""}, {false, "a", "1", ""}}},
        {"", {{false, "k", "v", ""}}},
        {"no colon here", {{false, "k", "v", "no colon here"}}},
        {"x|a:1", {{true, "x|a", "1", ""}}},
        {"url:http://host/p|c:FF", {{true, "url", "http://host/p", "c:FF"}, {true, "c", "FF", ""}}},
        {":5|k:", {{true, "", "5", "k:"}, {true, "k", "", ""}}},
    };
    for (const auto& c : cases) {
        // Key and value start as "k" and "v" so that a failing first call can be seen to leave
        // them alone. Later steps go on with what the previous one left: after "b:2" is taken, the
        // failing call still shows "b" and "2".
        std::string list = c.list, key = "k", value = "v";
        for (const auto& step : c.steps) {
            EXPECT_EQ(step.ok, ParseSkinAttr(list, key, value)) << c.list;
            EXPECT_EQ(step.key, key) << c.list;
            EXPECT_EQ(step.value, value) << c.list;
            EXPECT_EQ(step.rest, list) << c.list;
        }
    }
}

// Two hex digits make one channel. "1A2B3C" becomes the COLORREF 0x3C2B1A, whose low byte is red.
// Missing channels become 0, so "FF" is pure red; a pair that is not hex counts as 0; an empty
// value leaves the colour untouched.
TEST(ParseSkinColour, RedGreenBlueInThatOrder)
{
    struct Case {
        const char* value;
        COLORREF expected;
    };
    // A colour that no other case produces, so an unchanged result cannot be mistaken for a parsed
    // one.
    const COLORREF old = RGB(9, 9, 9);
    const Case cases[] = {
        {"1A2B3C", RGB(0x1A, 0x2B, 0x3C)},
        {"FF", RGB(0xFF, 0, 0)},
        {"FF0000", RGB(0xFF, 0, 0)},
        {"00ff00", RGB(0, 0xFF, 0)},
        {"", old},
        {"ZZ00FF", RGB(0, 0, 0xFF)},
    };
    for (const auto& c : cases) {
        COLORREF colour = old;
        ParseSkinColour(c.value, colour);
        EXPECT_EQ(c.expected, colour) << c.value;
    }
}

// A walk over an attribute list the way a window reads it: colours set,
// empty values and unknown keys leave the settings as they were.
TEST(ParseSkinColour, AttributeTableLeavesUnsetColoursAlone)
{
    COLORREF border = RGB(255, 255, 0), background = RGB(1, 1, 1);
    std::string list = "treeBorderClr:FF0000|unknown:123|treeBKClr:|tail", key, value;
    // Takes three pairs: the border turns red, "unknown" matches no branch, and the empty
    // treeBKClr keeps the background at 1,1,1. "tail" has no colon, so the fourth call returns
    // false and ends the loop.
    while (ParseSkinAttr(list, key, value)) {
        if (key == "treeBorderClr")
            ParseSkinColour(value, border);
        else if (key == "treeBKClr")
            ParseSkinColour(value, background);
    }
    EXPECT_EQ(RGB(255, 0, 0), border);
    EXPECT_EQ(RGB(1, 1, 1), background);
}

std::vector<std::string> g_asked;

// Claims just one window. For another it clears the flag and returns FALSE, which passes the
// question on; a null own window therefore makes a listener that claims nothing. For its own
// window, m_answer says whether asking stops here and m_skin whether the window is skinned.
class FakeSkinned : public CSkinChangeListener {
public:
    FakeSkinned(std::string name, HWND own, BOOL answer, BOOL skin, const char* key)
        : m_name(std::move(name)), m_own(own), m_answer(answer), m_skin(skin), m_key(key)
    { }

    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override
    {
        // Logged before text is overwritten, so an entry shows what the listener was given and not
        // what it answered.
        g_asked.push_back(m_name + ":" + std::to_string(kind) + ":" + text.GetString());
        if (window != m_own) {
            *skinIt = FALSE;
            return FALSE;
        }
        // Flag and text are set for name questions only; for other kinds they stay as the caller
        // passed them.
        if (kind == SKIN_QUERY_NAME) {
            *skinIt = m_skin;
            text = m_key;
        }
        return m_answer;
    }

private:
    std::string m_name;
    HWND m_own;
    BOOL m_answer, m_skin;
    // Only the pointer is kept, so the string must outlive the listener; the tests pass literals.
    const char* m_key;
};

// A window of another module: answers WM_SKIN_CHANGE_CHECK itself.
LRESULT g_checkAnswer = 0;
const char* g_checkKey = "";
int g_checkCount = 0;

// The answer has three outcomes: 0 with a key skins the window under that key, 0 with an empty key
// leaves the decision to the listeners, and 1 refuses skinning.
LRESULT CALLBACK CheckProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SKIN_CHANGE_CHECK) {
        ++g_checkCount;
        // The size given is 1024 although the fixture's own text buffer has 256 bytes.
        EXPECT_EQ(1024u, wParam);
        lstrcpyA(reinterpret_cast<char*>(lParam), g_checkKey);
        return g_checkAnswer;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

class SkinQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_asked.clear();
        g_checkAnswer = 0;
        g_checkKey = "";
        g_checkCount = 0;
        WNDCLASSA wc = {};
        wc.lpfnWndProc = CheckProc;
        wc.lpszClassName = "SkinCheckTestWnd";
        RegisterClassA(&wc);
        window = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_TRUE(window);
        buffer.assign(256, '\0');
        // Points into the vector, so buffer must not be resized after this. It is not cleared
        // between calls to Ask, so a second question starts with the text the first one left.
        text = {buffer.data(), static_cast<uint32_t>(buffer.size())};
        g_uiThreadId = GetCurrentThreadId();
    }
    void TearDown() override
    {
        DestroyWindow(window);
        g_uiThreadId = 0;
    }
    BOOL Ask(int kind) { return SkinQueryCallback(&listeners, kind, window, &text); }

    // A list of the fixture's own, separate from g_skinListeners, so only listeners attached by
    // the test are asked.
    CSkinChangeBroadcaster listeners;
    HWND window = nullptr;
    std::vector<char> buffer;
    SKIN_TEXT text;
};

TEST_F(SkinQueryTest, RegisteredMessageIsTheSkinCheckMessage)
{
    EXPECT_NE(0u, g_skinChangeMsg);
    // Registering the same string again yields the same number, which makes the comparison
    // possible. 0 would mean that registration failed.
    EXPECT_EQ(RegisterWindowMessageA("_SKIN_CHANGE_CHECK_MSG_"), g_skinChangeMsg);
}

TEST_F(SkinQueryTest, WindowThatNamesItselfIsNotPassedOn)
{
    // Would claim the window under another key, so the result shows that the window's own answer
    // comes first.
    FakeSkinned first("first", window, TRUE, TRUE, "Lobby.Other");
    first.Attach(&listeners);
    g_checkKey = "Lobby.EnterRoom.Dlg";
    EXPECT_EQ(1, Ask(SKIN_QUERY_NAME));
    EXPECT_STREQ("Lobby.EnterRoom.Dlg", text.buffer);
    EXPECT_TRUE(g_asked.empty());
}

TEST_F(SkinQueryTest, WindowThatRefusesStaysUnskinned)
{
    FakeSkinned first("first", window, TRUE, TRUE, "Lobby.Other");
    first.Attach(&listeners);
    g_checkAnswer = 1;
    EXPECT_EQ(0, Ask(SKIN_QUERY_NAME));
    EXPECT_TRUE(g_asked.empty());
    EXPECT_STREQ("", text.buffer);
}

TEST_F(SkinQueryTest, ListenersAskedInAttachOrderUntilOneAnswers)
{
    FakeSkinned notMine("notMine", nullptr, FALSE, FALSE, "");
    FakeSkinned mine("mine", window, TRUE, TRUE, "SingleBorder.Dlg");
    FakeSkinned after("after", window, TRUE, TRUE, "Never");
    notMine.Attach(&listeners);
    mine.Attach(&listeners);
    after.Attach(&listeners);
    EXPECT_EQ(1, Ask(SKIN_QUERY_NAME));
    EXPECT_STREQ("SingleBorder.Dlg", text.buffer);
    EXPECT_EQ((std::vector<std::string>{"notMine:0:", "mine:0:"}), g_asked);
    EXPECT_EQ(1, g_checkCount);

    // Attaching again is detaching and attaching: listed once, now last.
    mine.Attach(&listeners);
    EXPECT_EQ(3, listeners.GetCount());
    EXPECT_EQ(&mine, listeners.GetAt(2));
    g_asked.clear();
    EXPECT_EQ(1, Ask(SKIN_QUERY_NAME));
    EXPECT_STREQ("Never", text.buffer);
    // Both entries carry the first question's answer because the buffer was not cleared; "mine" is
    // now behind "after" and is not reached.
    EXPECT_EQ((std::vector<std::string>{"notMine:0:SingleBorder.Dlg", "after:0:SingleBorder.Dlg"}),
              g_asked);
}

TEST_F(SkinQueryTest, UnskinnedAnswerAndAttributesQueries)
{
    FakeSkinned plain("plain", window, TRUE, FALSE, "notskined");
    plain.Attach(&listeners);
    // TRUE from the listener ends the asking, but its flag is FALSE, so the result is 0. The key
    // is still copied out.
    EXPECT_EQ(0, Ask(SKIN_QUERY_NAME));
    EXPECT_STREQ("notskined", text.buffer);
    // Attributes taken by the window: the flag stays 0, so the answer is 0,
    // and the list reaches the listener unchanged.
    lstrcpyA(text.buffer, "bkColor:FFFFFF");
    EXPECT_EQ(0, Ask(SKIN_QUERY_ATTRIBUTES));
    EXPECT_EQ("plain:2:bkColor:FFFFFF", g_asked.back());
    // One check for each of the two calls: the window itself is asked first for attributes as
    // well.
    EXPECT_EQ(2, g_checkCount);
}

TEST_F(SkinQueryTest, NobodyClaimsTheWindow)
{
    FakeSkinned other("other", nullptr, FALSE, FALSE, "");
    other.Attach(&listeners);
    // A window nobody claims is not refused. The listener set the flag to FALSE, but it also
    // returned FALSE, so its flag does not count and the answer is 1 with no key.
    EXPECT_EQ(1, Ask(SKIN_QUERY_NAME));
    EXPECT_STREQ("", text.buffer);
    EXPECT_EQ(1, Ask(SKIN_QUERY_RELAYOUT));
}

TEST_F(SkinQueryTest, OtherThreadsAreRefusedWithoutAsking)
{
    FakeSkinned mine("mine", window, TRUE, TRUE, "Key");
    mine.Attach(&listeners);
    // Starts at a value the callback does not return here, so the 0 below must come from the call
    // on the worker.
    BOOL fromWorker = -1;
    std::thread worker([&] { fromWorker = Ask(SKIN_QUERY_NAME); });
    worker.join();
    EXPECT_EQ(0, fromWorker);
    EXPECT_EQ(0, g_checkCount);
    EXPECT_TRUE(g_asked.empty());
}

TEST_F(SkinQueryTest, DetachedOrDestroyedListenersAreNotAsked)
{
    FakeSkinned kept("kept", nullptr, FALSE, FALSE, "");
    kept.Attach(&listeners);
    {
        FakeSkinned gone("gone", window, TRUE, TRUE, "Gone");
        // Leaving the block destroys the listener, which must take it off the list; otherwise the
        // later question would reach a dead object.
        gone.Attach(&listeners);
    }
    FakeSkinned detached("detached", window, TRUE, TRUE, "Detached");
    detached.Attach(&listeners);
    detached.Detach();
    // A second Detach on a listener that is no longer listed must change nothing.
    detached.Detach();
    EXPECT_EQ(1, listeners.GetCount());
    EXPECT_EQ(1, Ask(SKIN_QUERY_NAME));
    EXPECT_EQ((std::vector<std::string>{"kept:0:"}), g_asked);
}

}  // namespace
