/*
 * Answers skin questions for the account windows and turns their attribute lists into colours.
 * ReadTreeSkin goes through ReadSkinColours, which writes through the pointers in its key table,
 * so a colour the list does not name keeps the value its owner gave it.
 */
#include "account/skin_answer.h"

#include "fx/controls.h"
#include "shell/controls/skin_images.h"
#include "shell/skin_engine.h"
#include "shell/skin_listener.h"

BOOL AnswerSkinName(HWND own, HWND window, const char* key, CString& text, BOOL* skinIt)
{
    if (!window || window != own) {
        *skinIt = FALSE;
        return FALSE;
    }
    *skinIt = TRUE;
    text = key;
    return TRUE;
}

void SkinScrollbarsOnly(HWND window)
{
    CSkinEngine* engine = GetSkinImageEngine();
    // Without an engine or this entry point the skinning is skipped, but the WM_SIZE below is
    // still sent.
    if (engine && engine->SkinEngineSkinScrollbars)
        engine->SkinEngineSkinScrollbars(engine->GetHandle(), window, "Common.Scrollbar");
    RECT client;
    ::GetClientRect(window, &client);
    ::SendMessageA(window, WM_SIZE, SIZE_RESTORED,
                   MAKELPARAM(client.right - client.left, client.bottom - client.top));
}

void ReadSkinColours(const CString& attributes, std::initializer_list<SkinColourKey> keys,
                     const std::function<void(const std::string& key, const std::string& value)>& other)
{
    std::string list = attributes.str();
    std::string key, value;
    while (ParseSkinAttr(list, key, value)) {
        if (value.empty())
            continue;
        const CString name(key);
        bool known = false;
        for (const SkinColourKey& colour : keys) {
            if (name.CompareNoCase(colour.key) != 0)
                continue;
            ParseSkinColour(value, *colour.colour);
            if (colour.given)
                *colour.given = true;
            known = true;
            // The first matching entry takes the pair. A key repeated in the list is read again,
            // so its later value replaces the earlier.
            break;
        }
        if (!known && other)
            other(key, value);
    }
}

void ReadTreeSkin(const CString& attributes, COLORREF& border, const CTreeCtrl& tree)
{
    // 0 is black, a colour a skin may ask for, so the flag and not the value tells whether
    // treeBKClr came.
    COLORREF background = 0;
    bool hasBackground = false;
    ReadSkinColours(attributes, {{"treeBorderClr", &border}, {"treeBKClr", &background, &hasBackground}});
    if (hasBackground)
        tree.SetBkColor(background);
}
