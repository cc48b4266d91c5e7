// CString: an ANSI (code page 936) string value with the operations the
// lobby's windows use.
#pragma once

#include "fx/fx_api.h"

#include <windows.h>

#include <cstdarg>
#include <string>

class FX_API CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") { }
    CString(const char* text, int length)
        : m_text(text ? text : "", text && length > 0 ? length : 0)
    { }
    CString(char ch, int repeat = 1) : m_text(repeat > 0 ? repeat : 0, ch) { }
    CString(const std::string& text) : m_text(text) { }

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    const char* GetString() const { return m_text.c_str(); }
    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

    char GetAt(int index) const;
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }

    CString& operator=(const char* text)
    {
        m_text = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& other)
    {
        m_text += other.m_text;
        return *this;
    }
    CString& operator+=(const char* text)
    {
        if (text)
            m_text += text;
        return *this;
    }
    CString& operator+=(char ch)
    {
        m_text += ch;
        return *this;
    }

    int Compare(const char* other) const;
    int CompareNoCase(const char* other) const;

    // printf-style formatting by the C runtime, so %I64d and %02X work.
    void Format(const char* format, ...);
    void AppendFormat(const char* format, ...);
    void FormatV(const char* format, va_list args);

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int Replace(const char* from, const char* to);
    int Remove(char ch);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);

    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& MakeUpper();
    CString& MakeLower();

    // A string resource of the given module (the process's program when null);
    // false and an empty string when there is none.
    bool LoadString(UINT id, HINSTANCE module = nullptr);

    // Direct writing: GetBuffer gives room for at least minLength characters
    // and a terminator; ReleaseBuffer takes the text up to its first NUL
    // (or newLength characters).
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

private:
    std::string m_text;
};

FX_API CString operator+(const CString& a, const CString& b);
FX_API CString operator+(const CString& a, const char* b);
FX_API CString operator+(const char* a, const CString& b);
FX_API CString operator+(const CString& a, char b);
inline bool operator==(const CString& a, const CString& b)
{
    return a.Compare(b) == 0;
}
inline bool operator==(const CString& a, const char* b)
{
    return a.Compare(b) == 0;
}
inline bool operator==(const char* a, const CString& b)
{
    return b.Compare(a) == 0;
}
inline bool operator!=(const CString& a, const CString& b)
{
    return a.Compare(b) != 0;
}
inline bool operator!=(const CString& a, const char* b)
{
    return a.Compare(b) != 0;
}
inline bool operator<(const CString& a, const CString& b)
{
    return a.Compare(b) < 0;
}
