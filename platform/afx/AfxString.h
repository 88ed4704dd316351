// The framework's string: 8-bit text (UTF-8 here) with the operations the
// game's code uses.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/kernel/WinTypes.h"

// A value type around one std::string, so copies are independent and no buffer is shared between
// objects. Null text pointers are taken as empty text in construction, assignment, joining and
// comparison. Lengths and indexes count bytes, so a character outside ASCII takes several.
class CString {
public:
    CString() = default;
    CString(const char* text) : m_s(text ? text : "") {}
    CString(const std::string& text) : m_s(text) {}
    // Copies exactly length bytes, nulls included, so the text needs no terminator. The length
    // must not be negative when text is given.
    CString(const char* text, int length) : m_s(text ? std::string(text, static_cast<size_t>(length)) : std::string()) {}
    // A repeat of zero or less gives an empty string.
    CString(char c, int repeat = 1) : m_s(static_cast<size_t>(repeat > 0 ? repeat : 0), c) {}

    // The pointer belongs to this string and may dangle after a change to the text or the end of
    // the object.
    operator LPCSTR() const { return m_s.c_str(); }
    const std::string& Str() const { return m_s; }
    LPCSTR GetString() const { return m_s.c_str(); }

    int GetLength() const { return static_cast<int>(m_s.size()); }
    BOOL IsEmpty() const { return m_s.empty() ? TRUE : FALSE; }
    void Empty() { m_s.clear(); }
    // The access is bounds-checked: an index at or past the length throws std::out_of_range, and
    // so does a negative one, which the cast turns into a huge value.
    char GetAt(int index) const { return m_s.at(static_cast<size_t>(index)); }
    void SetAt(int index, char c) { m_s.at(static_cast<size_t>(index)) = c; }
    char operator[](int index) const { return GetAt(index); }

    CString& operator=(const char* text)
    {
        m_s = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& other)
    {
        m_s += other.m_s;
        return *this;
    }
    CString& operator+=(const char* text)
    {
        if (text) m_s += text;
        return *this;
    }
    CString& operator+=(char c)
    {
        m_s += c;
        return *this;
    }

    // The joining operators build a new string and leave both operands unchanged.
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_s + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_s); }
    friend CString operator+(const CString& a, char b) { return CString(a.m_s + b); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_s != b.m_s; }
    friend bool operator!=(const CString& a, const char* b) { return a.m_s != (b ? b : ""); }
    // Orders by byte value, not by language rules, so "Z" comes before "a".
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }

    // The result is negative, zero or positive; its size carries no meaning.
    int Compare(const char* other) const { return m_s.compare(other ? other : ""); }
    int Find(char c, int start = 0) const;
    int Find(const char* text, int start = 0) const;
    int ReverseFind(char c) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    void MakeUpper();
    void MakeLower();
    void TrimLeft();
    void TrimRight();
    int Replace(const char* from, const char* to);
    int Remove(char c);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);

    // The attribute counts the hidden this as argument 1, which makes the format 2 and the first
    // variable argument 3.
    void Format(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void FormatV(const char* format, va_list args);
    BOOL LoadString(UINT id);

    // Direct access to a buffer of at least minLength characters; ReleaseBuffer
    // takes the text back up to its terminator (or newLength bytes).
    LPSTR GetBuffer(int minLength);
    // Sets the length exactly, cutting longer text or filling with nulls; a negative length counts
    // as 0.
    LPSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

private:
    // Between GetBuffer and ReleaseBuffer this can hold padding nulls, which GetLength counts as
    // text.
    std::string m_s;
};

// The framework's formatting of messages with %1 and %2 placeholders.
CString AfxFormatText(LPCSTR format, LPCSTR arg1, LPCSTR arg2 = nullptr);
