/*
 * Sorts an address into blank page, file or neither, and turns page content and CSS text into
 * plain strings and 0xRRGGBB numbers. The three functions after the unnamed namespace are the
 * entry points and share no state: each passes its input through the small string helpers and
 * writes to the caller's pointers. Searches for tags and names run on a lower-cased copy with the
 * same length as the original, so an offset found in the copy can cut the original.
 */
#include "outside/browser/page.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace browser {

namespace {

// The cast to unsigned char is needed because tolower takes only values in that range or EOF, and
// a byte above 0x7F may be a negative char.
std::string Lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// Gives 0 to 15, or -1 for any other character, so callers can use it both as a test and as a
// conversion.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string PercentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist and be valid, otherwise the percent sign is copied as it stands:
        // "a%20b" gives "a b", while "50%" and "%zz" stay unchanged.
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
            HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The separator after the colon is required, so "C:\x" and "C:/x" pass but "C:x" does not.
bool IsDrivePath(const std::string& text)
{
    return text.size() >= 3 && isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
        (text[2] == '\\' || text[2] == '/');
}

std::string Backslashes(std::string path)
{
    for (auto& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// The scheme of an address ("http" of "http://x"), or empty.
std::string Scheme(const std::string& address)
{
    size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::string();
    // A character that a scheme cannot hold before the first colon means the colon belongs to a
    // name, as in "dir/a:b", and the address counts as having no scheme.
    for (size_t i = 0; i < colon; ++i) {
        char c = address[i];
        if (!isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::string();
    }
    return Lower(address.substr(0, colon));
}

// Works in one pass and never reads its own output again, so "&amp;lt;" becomes "&lt;" and not
// "<". The names are matched with their case, and an unknown entity stays as written.
std::string DecodeEntities(const std::string& text)
{
    static const struct {
        const char* entity;
        const char* text;
    } kEntities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "},
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& e : kEntities) {
                size_t length = std::strlen(e.entity);
                if (text.compare(i, length, e.entity) == 0) {
                    out += e.text;
                    // The loop's own ++i takes the last character of the entity, hence length - 1.
                    i += length - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i];
    }
    return out;
}

// A blank is only remembered when met and is written just before the next visible character. This
// drops white space at both ends: "  a \n b " gives "a b".
std::string CollapseSpace(const std::string& text)
{
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            space = true;
            continue;
        }
        if (space && !out.empty())
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Markup taken out; the contents of <script>, <style> and <title> go too.
std::string StripMarkup(const std::string& content)
{
    std::string lower = Lower(content);
    std::string out;
    size_t i = 0;
    while (i < content.size()) {
        if (content[i] != '<') {
            out += content[i++];
            continue;
        }
        size_t close = content.find('>', i);
        if (close == std::string::npos)
            break;
        std::string tag = lower.substr(i + 1, close - i - 1);
        i = close + 1;
        for (const char* skipped : {"script", "style", "title"}) {
            size_t length = std::strlen(skipped);
            // The name must end at the tag's end or at a character that is not a letter or digit,
            // so "<style type=...>" is skipped with its contents but "<styled>" loses only the
            // tag. Closing tags start with a slash and do not match here.
            if (tag.compare(0, length, skipped) == 0 &&
                (tag.size() == length || !isalnum(static_cast<unsigned char>(tag[length])))) {
                size_t end = lower.find(std::string("</") + skipped, i);
                size_t endClose =
                    end == std::string::npos ? std::string::npos : lower.find('>', end);
                // Without a complete closing tag the rest of the content counts as the skipped
                // element's contents.
                i = endClose == std::string::npos ? content.size() : endClose + 1;
                break;
            }
        }
        // Every tag leaves a blank, so "one<br>two" does not run together; CollapseSpace later
        // merges the extra ones.
        out += ' ';
    }
    return out;
}

// Leaves *rgb alone when it answers false. A part from '!' on, such as "!important", is cut off
// before the value is read.
bool ParseColourValue(std::string value, uint32_t* rgb)
{
    value = Lower(Trim(value));
    size_t important = value.find('!');
    if (important != std::string::npos)
        value = Trim(value.substr(0, important));
    if (!value.empty() && value[0] == '#') {
        std::string hex = value.substr(1);
        for (char c : hex)
            if (HexDigit(c) < 0)
                return false;
        if (hex.size() == 3) {
            // Each digit is doubled by multiplying by 17: "#fa0" has 15, 10 and 0, which become
            // 255, 170 and 0, so the result is 0xFFAA00.
            uint32_t r = static_cast<uint32_t>(HexDigit(hex[0])),
                     g = static_cast<uint32_t>(HexDigit(hex[1])),
                     b = static_cast<uint32_t>(HexDigit(hex[2]));
            *rgb = (r * 17) << 16 | (g * 17) << 8 | (b * 17);
            return true;
        }
        if (hex.size() == 6) {
            *rgb = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
            return true;
        }
        return false;
    }
    if (value.compare(0, 4, "rgb(") == 0 && value.back() == ')') {
        std::string inner = value.substr(4, value.size() - 5);
        uint32_t parts[3];
        size_t start = 0;
        for (int k = 0; k < 3; ++k) {
            size_t comma = inner.find(',', start);
            // The first two numbers must be followed by a comma and the third must not, so exactly
            // three parts are accepted.
            if ((k < 2) != (comma != std::string::npos))
                return false;
            std::string part = Trim(inner.substr(start, k < 2 ? comma - start : std::string::npos));
            if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
                part.size() > 3)
                return false;
            unsigned long n = std::strtoul(part.c_str(), nullptr, 10);
            // At most three digits get here, so a number can reach 999; it is limited to 255 to
            // stay inside its byte.
            parts[k] = static_cast<uint32_t>(n > 255 ? 255 : n);
            start = comma + 1;
        }
        *rgb = parts[0] << 16 | parts[1] << 8 | parts[2];
        return true;
    }
    return false;
}

}  // namespace

// Writes *path only when the answer is File. The order of the tests matters: a drive path must be
// recognised before Scheme runs, which would take "C:\x" for an address with the scheme "c".
AddressKind ClassifyAddress(const std::string& raw, const std::string& baseFolder,
                            std::string* path)
{
    std::string address = Trim(raw);
    if (Lower(address) == "about:blank")
        return AddressKind::Blank;
    if (IsDrivePath(address) || address.compare(0, 2, "\\\\") == 0) {
        *path = Backslashes(address);
        return AddressKind::File;
    }
    std::string scheme = Scheme(address);
    if (scheme == "file") {
        std::string rest = PercentDecode(address.substr(5));
        size_t slashes = rest.find_first_not_of("/\\");
        rest = slashes == std::string::npos ? std::string() : rest.substr(slashes);
        if (!IsDrivePath(rest))
            return AddressKind::Other;
        *path = Backslashes(rest);
        return AddressKind::File;
    }
    if (!scheme.empty() || address.empty())
        return AddressKind::Other;
    std::string folder = baseFolder;
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    *path = folder + Backslashes(address);
    return AddressKind::File;
}

void ExtractPage(const std::string& content, std::string* title, std::string* text)
{
    std::string lower = Lower(content);
    title->clear();
    size_t open = lower.find("<title");
    size_t openEnd = open == std::string::npos ? std::string::npos : lower.find('>', open);
    size_t close =
        openEnd == std::string::npos ? std::string::npos : lower.find("</title", openEnd);
    // The title is set only when the opening tag, its '>' and a closing tag are all found;
    // otherwise it stays empty. For the text, markup goes before entities are decoded, so that
    // "&lt;b&gt;" shows as "<b>" and is not removed as a tag.
    if (close != std::string::npos)
        *title = CollapseSpace(DecodeEntities(content.substr(openEnd + 1, close - openEnd - 1)));
    *text = CollapseSpace(DecodeEntities(StripMarkup(content)));
}

// The property must be given in lower case, since only the declaration's name is lowered. Whole
// names are compared, so "color" does not match "background-color". An unreadable later value
// leaves an earlier readable one in force, and *rgb is untouched when nothing is found.
bool FindCssColour(const std::string& css, const char* property, uint32_t* rgb)
{
    bool found = false;
    size_t start = 0;
    // After a final semicolon start equals the size, which substr still accepts; the empty
    // declaration has no colon and the loop ends.
    while (start <= css.size()) {
        size_t semicolon = css.find(';', start);
        std::string declaration = css.substr(
            start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
        size_t colon = declaration.find(':');
        if (colon != std::string::npos && Lower(Trim(declaration.substr(0, colon))) == property) {
            uint32_t value = 0;
            if (ParseColourValue(declaration.substr(colon + 1), &value)) {
                *rgb = value;
                found = true;
            }
        }
        if (semicolon == std::string::npos)
            break;
        start = semicolon + 1;
    }
    return found;
}

}  // namespace browser
