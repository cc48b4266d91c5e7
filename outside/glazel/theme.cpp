/*
 * Turns the text of a skin file into a Theme and looks up single values in its attribute lists.
 * LoadThemeFile reads the bytes and passes them to ParseTheme, which settles the encoding,
 * converts UTF-8 to code page 936 and then pulls start tags one by one from NextElement. Attribute
 * lists are stored as raw text; FindAttribute and ParseColour take them apart when a value is
 * wanted. The functions share no state beyond their arguments.
 */
#include "outside/glazel/theme.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace glazel {

namespace {

// Replaces the five named entities in one pass from left to right. Output is not scanned again, so
// "&amp;lt;" becomes "&lt;" and not "<". An ampersand that starts none of the five is copied as it
// stands.
std::string Unescape(const std::string& in)
{
    static const struct {
        const char* entity;
        char ch;
    } kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
    };
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        bool replaced = false;
        if (in[i] == '&') {
            for (const auto& e : kEntities) {
                size_t length = std::char_traits<char>::length(e.entity);
                if (in.compare(i, length, e.entity) == 0) {
                    out += e.ch;
                    // One less than the entity's length, because the loop adds the last step.
                    i += length - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += in[i];
    }
    return out;
}

std::string Utf8ToAnsi(const std::string& utf8)
{
    // Both conversions run twice, first for the size and then for the data. Lengths are passed
    // explicitly, so no terminating null is counted. Empty input gives a size of 0 and so an empty
    // result.
    int wide =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (wide <= 0)
        return std::string();
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &w[0], wide);
    int narrow = WideCharToMultiByte(936, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(narrow > 0 ? narrow : 0), '\0');
    if (narrow > 0)
        WideCharToMultiByte(936, 0, w.data(), wide, &out[0], narrow, nullptr, nullptr);
    return out;
}

struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// The next start tag from pos on (declarations, comments and end tags are
// skipped); false at the end of the text.
bool NextElement(const std::string& text, size_t& pos, Element& element)
{
    for (;;) {
        size_t open = text.find('<', pos);
        if (open == std::string::npos)
            return false;
        // Tested before the general search for '>', since a comment may itself contain tags.
        if (text.compare(open, 4, "<!--") == 0) {
            size_t close = text.find("-->", open);
            if (close == std::string::npos)
                return false;
            pos = close + 3;
            continue;
        }
        size_t close = text.find('>', open);
        if (close == std::string::npos)
            return false;
        // Moved past the tag before it is examined, so the next call continues behind it whatever
        // is found inside.
        pos = close + 1;
        char first = open + 1 < text.size() ? text[open + 1] : '\0';
        if (first == '?' || first == '/' || first == '!')
            continue;
        // The caller passes the same object again and again; without the reset, attributes of the
        // previous tag would show up in this one.
        element = Element();
        size_t i = open + 1;
        // Stopping at '/' as well makes "<image/>" give the name "image".
        while (i < close && !isspace(static_cast<unsigned char>(text[i])) && text[i] != '/')
            element.name += text[i++];
        while (i < close) {
            while (i < close && (isspace(static_cast<unsigned char>(text[i])) || text[i] == '/'))
                ++i;
            std::string key;
            while (i < close && text[i] != '=' && !isspace(static_cast<unsigned char>(text[i])))
                key += text[i++];
            // Skips the equals sign and blanks around it up to the opening quote.
            while (i < close && text[i] != '"')
                ++i;
            if (i >= close)
                break;
            size_t end = text.find('"', i + 1);
            if (end == std::string::npos || end > close)
                break;
            // When a tag repeats an attribute, the last value wins.
            element.attributes[key] = Unescape(text.substr(i + 1, end - i - 1));
            i = end + 1;
        }
        return true;
    }
}

}  // namespace

bool ParseTheme(const std::string& raw, Theme& theme)
{
    std::string text = raw;
    bool utf8 = false;
    // The mark has to go first, because the declaration is looked for at the very start of the
    // text.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
        utf8 = true;
    }
    size_t declarationEnd = text.find("?>");
    if (text.compare(0, 5, "<?xml") == 0 && declarationEnd != std::string::npos) {
        std::string declaration = text.substr(0, declarationEnd);
        // Lower case makes "UTF-8" and "utf-8" match alike.
        for (auto& c : declaration)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (declaration.find("utf-8") != std::string::npos)
            utf8 = true;
    }
    // Text with neither a mark nor a UTF-8 declaration is taken to be in code page 936 already.
    // The second byte of a character there is 0x40 or above, so the byte-wise scan cannot mistake
    // one for a quote, '<', '>', '=' or '&'.
    if (utf8)
        text = Utf8ToAnsi(text);

    size_t pos = 0;
    Element element;
    bool sawTheme = false;
    while (NextElement(text, pos, element)) {
        auto get = [&](const char* key) {
            auto it = element.attributes.find(key);
            return it == element.attributes.end() ? std::string() : it->second;
        };
        if (element.name == "theme") {
            sawTheme = true;
            theme.name = get("name");
            theme.preview = get("preview");
        } else if (!sawTheme) {
            // Elements ahead of the first theme tag are ignored. End tags are not reported, so
            // nesting is not checked.
            continue;
        } else if (element.name == "default") {
            theme.defaultAttributes = get("attributes");
        } else if (element.name == "section") {
            std::string key = get("key");
            if (key.empty())
                continue;
            // Testing for presence rather than for an empty value lets attributes="" store an
            // empty list, while a section that has just a text leaves an earlier list for its key
            // alone.
            if (element.attributes.count("attributes"))
                theme.attributes[key] = get("attributes");
            if (element.attributes.count("text"))
                theme.texts[key] = get("text");
        } else if (element.name == "image") {
            if (!get("name").empty())
                theme.images[get("name")] = get("file");
        }
    }
    return sawTheme;
}

bool LoadThemeFile(const std::string& path, Theme& theme)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    // Cleared here because ParseTheme only adds to what it is given. A file that cannot be opened
    // leaves the caller's theme unchanged; one without a theme element leaves it empty apart from
    // the folder.
    theme = Theme();
    size_t slash = path.find_last_of("\\/");
    // A path without a separator means the current directory.
    theme.folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return ParseTheme(text, theme);
}

std::string FindAttribute(const std::string& list, const std::string& key)
{
    size_t start = 0;
    // A list ending in '|' puts start at the size, which substr still accepts and answers with an
    // empty pair.
    while (start <= list.size()) {
        size_t bar = list.find('|', start);
        std::string pair =
            list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        size_t colon = pair.find(':');
        // The whole key has to match, and the first match wins. The value runs from the first
        // colon, so "a:b:c" gives "b:c" for "a".
        if (colon != std::string::npos && pair.compare(0, colon, key) == 0)
            return pair.substr(colon + 1);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return std::string();
}

unsigned long ParseColour(const std::string& value, unsigned long fallback)
{
    if (value.size() != 6)
        return fallback;
    // Checked beforehand because strtoul by itself would also accept a sign, blanks or an 0x
    // prefix.
    for (char c : value)
        if (!isxdigit(static_cast<unsigned char>(c)))
            return fallback;
    unsigned long rgb = std::strtoul(value.c_str(), nullptr, 16);
    // A COLORREF holds red in its lowest byte, the reverse of the text: "FF8000" is read as
    // 0xFF8000 and comes out as 0x0080FF.
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace glazel
