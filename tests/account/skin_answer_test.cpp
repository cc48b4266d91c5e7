// The account windows' shared answers to the skin engine: the key for their
// own window only, and attribute lists read into colours by key without
// case, empty values ignored, other keys handed on as written.
#include "account/skin_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(SkinAnswer, TheNameGoesToTheOwnWindowOnly)
{
    const HWND own = reinterpret_cast<HWND>(0x1234);
    const struct {
        HWND window;
        BOOL answered;
        const char* text;
    } cases[] = {
        {own, TRUE, "Register.Dlg"},
        {reinterpret_cast<HWND>(0x5678), FALSE, "before"},
        {nullptr, FALSE, "before"},
    };
    for (const auto& c : cases) {
        CString text("before");
        BOOL skinIt = 7;
        EXPECT_EQ(c.answered, AnswerSkinName(own, c.window, "Register.Dlg", text, &skinIt));
        EXPECT_EQ(c.answered, skinIt);
        EXPECT_STREQ(c.text, text.GetString());
    }
    // Without a window of its own nothing is its own.
    CString text("before");
    BOOL skinIt = 7;
    EXPECT_FALSE(AnswerSkinName(nullptr, nullptr, "Register.Dlg", text, &skinIt));
    EXPECT_FALSE(skinIt);
}

TEST(SkinAnswer, ColoursByKeyWithoutCaseAndTheRestAsWritten)
{
    const COLORREF kUntouched = RGB(1, 2, 3);
    COLORREF top = kUntouched, bottom = kUntouched, back = kUntouched;
    bool backGiven = false;
    std::vector<std::pair<std::string, std::string>> others;
    ReadSkinColours("BARTOPCLR:FF8000|barBottomClr:|bkClr:00FF00|BkClr:0000FF|treeBKClr:102030"
                    "|bkImg:|bmp:a.bmp",
                    {{"barTopClr", &top}, {"barBottomClr", &bottom}, {"treeBkClr", &back, &backGiven}},
                    [&](const std::string& key, const std::string& value) {
                        others.emplace_back(key, value);
                    });
    EXPECT_EQ(RGB(0xFF, 0x80, 0x00), top);
    EXPECT_EQ(kUntouched, bottom);  // an empty value changes nothing
    EXPECT_EQ(RGB(0x10, 0x20, 0x30), back);
    EXPECT_TRUE(backGiven);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"bkClr", "00FF00"}, {"BkClr", "0000FF"}, {"bmp", "a.bmp"}};
    EXPECT_EQ(expected, others);

    // A flag stays down while its key is missing or empty; without a
    // handler other keys are dropped.
    bool given = false;
    COLORREF colour = kUntouched;
    ReadSkinColours("treeBKClr:|border:FFFFFF", {{"treeBKClr", &colour, &given}});
    EXPECT_FALSE(given);
    EXPECT_EQ(kUntouched, colour);
}

}  // namespace
