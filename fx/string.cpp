/*
 * Implements a string value over one std::string, with lengths and positions counted in bytes, so
 * a double-byte character counts as two. Extraction and the + operators build new strings, while
 * the editing methods change the text in place. Formatting runs through FormatV, and direct
 * writing needs GetBuffer first and ReleaseBuffer after it, before the length is meaningful again.
 */
#include "fx/string.h"

#include <cstdio>
#include <cstring>

char CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        return '\0';
    return m_text[index];
}

void CString::SetAt(int index, char ch)
{
    if (index >= 0 && index < GetLength())
        m_text[index] = ch;
}

// A null argument compares like an empty string.
int CString::Compare(const char* other) const
{
    return std::strcmp(m_text.c_str(), other ? other : "");
}

int CString::CompareNoCase(const char* other) const
{
    return _stricmp(m_text.c_str(), other ? other : "");
}

void CString::FormatV(const char* format, va_list args)
{
    m_text.clear();
    if (!format)
        return;
    // Measuring consumes an argument list, so it runs on a copy and leaves args for the real
    // output.
    va_list copy;
    va_copy(copy, args);
    int length = _vscprintf(format, copy);
    va_end(copy);
    // A negative length means the format failed; the text stays empty then, as it does for empty
    // output.
    if (length <= 0)
        return;
    // One extra byte holds the terminator, which the resize below drops: ten through %02X measures
    // 2, uses 3 bytes and ends as 2.
    std::string out(static_cast<size_t>(length) + 1, '\0');
    _vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<size_t>(length));
    m_text.swap(out);
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...)
{
    // Formatting goes to a separate string because FormatV clears its target, and the existing
    // text must survive.
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    m_text += tail.m_text;
}

CString CString::Left(int count) const
{
    if (count <= 0)
        return CString();
    return CString(m_text.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    if (count <= 0)
        return CString();
    if (count >= GetLength())
        return *this;
    return CString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

// A negative start moves to 0 without shortening count, so Mid(-2, 3) of "abcde" is "abc". A count
// past the end takes what is left.
CString CString::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    if (first >= GetLength() || count <= 0)
        return CString();
    return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(char ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    size_t at = m_text.find(ch, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// Unlike the character search, this accepts a start equal to the length, where an empty sub is
// still found.
int CString::Find(const char* sub, int start) const
{
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t at = m_text.find(sub, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const
{
    size_t at = m_text.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(const char* from, const char* to)
{
    if (!from || !*from)
        return 0;
    std::string with = to ? to : "";
    size_t fromLength = std::strlen(from);
    int count = 0;
    // The search resumes behind the inserted text, so a replacement containing the searched text
    // cannot loop: "a" to "aa" turns "aa" into "aaaa" and counts 2.
    for (size_t at = m_text.find(from); at != std::string::npos;
         at = m_text.find(from, at + with.size())) {
        m_text.replace(at, fromLength, with);
        ++count;
    }
    return count;
}

int CString::Remove(char ch)
{
    size_t before = m_text.size();
    std::string kept;
    for (char c : m_text)
        if (c != ch)
            kept += c;
    m_text.swap(kept);
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, const char* text)
{
    if (index < 0)
        index = 0;
    if (index > GetLength())
        index = GetLength();
    if (text)
        m_text.insert(static_cast<size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index >= 0 && index < GetLength() && count > 0)
        m_text.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

// A fixed set that doesn't depend on the locale and is well defined for negative char values,
// which double-byte text contains.
static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

CString& CString::Trim()
{
    // Cutting the end first leaves fewer characters to shift when the front is erased.
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft()
{
    size_t first = 0;
    while (first < m_text.size() && IsBlank(m_text[first]))
        ++first;
    m_text.erase(0, first);
    return *this;
}

CString& CString::TrimRight()
{
    // A GBK trail byte is never below 0x40, so blanks at the end are whole
    // characters.
    while (!m_text.empty() && IsBlank(m_text.back()))
        m_text.pop_back();
    return *this;
}

CString& CString::MakeUpper()
{
    // Only single-byte letters change; both bytes of a double-byte
    // character are skipped.
    for (size_t i = 0; i < m_text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(m_text[i]);
        if (IsDBCSLeadByte(c) && i + 1 < m_text.size()) {
            ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z')
            m_text[i] = static_cast<char>(c - 'a' + 'A');
    }
    return *this;
}

CString& CString::MakeLower()
{
    for (size_t i = 0; i < m_text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(m_text[i]);
        // A trail byte can have the value of an ASCII letter, and changing it would make a
        // different character. A lead byte at the very end has no partner and falls through
        // unchanged.
        if (IsDBCSLeadByte(c) && i + 1 < m_text.size()) {
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            m_text[i] = static_cast<char>(c - 'A' + 'a');
    }
    return *this;
}

bool CString::LoadString(UINT id, HINSTANCE module)
{
    m_text.clear();
    if (!module)
        module = GetModuleHandleA(nullptr);
    // LoadStringA cuts at the buffer's end and does not say so: a text that
    // fills the buffer is read again into a bigger one.
    for (int size = 256; size <= 65536; size *= 4) {
        std::string buffer(static_cast<size_t>(size), '\0');
        int length = ::LoadStringA(module, id, &buffer[0], size);
        if (length <= 0)
            return false;
        // A cut may fall short of a whole double-byte character, hence the margin of two: with 256
        // bytes, 253 is accepted and 254 is read again with 1024. At 65536 the result is taken as
        // it is.
        if (length < size - 2 || size == 65536) {
            m_text.assign(buffer.data(), static_cast<size_t>(length));
            return true;
        }
    }
    return false;
}

// Existing text is kept, even for a smaller minLength. Until ReleaseBuffer runs, the length
// includes the padding and terminator: GetBuffer(10) on a short string makes it 11.
char* CString::GetBuffer(int minLength)
{
    if (minLength < GetLength())
        minLength = GetLength();
    m_text.resize(static_cast<size_t>(minLength) + 1, '\0');
    return &m_text[0];
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        newLength = static_cast<int>(std::strlen(m_text.c_str()));
    // Only shortens; a newLength at or beyond the current length changes nothing. After
    // GetBuffer(10) and writing "abc", the default argument cuts 11 back to 3.
    if (newLength < GetLength())
        m_text.resize(static_cast<size_t>(newLength));
}

CString operator+(const CString& a, const CString& b)
{
    CString out(a);
    out += b;
    return out;
}

// A null b adds nothing, since += skips it.
CString operator+(const CString& a, const char* b)
{
    CString out(a);
    out += b;
    return out;
}

CString operator+(const char* a, const CString& b)
{
    CString out(a);
    out += b;
    return out;
}

CString operator+(const CString& a, char b)
{
    CString out(a);
    out += b;
    return out;
}
