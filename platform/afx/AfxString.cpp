/*
 * Edits and searches the one std::string, m_s, that holds the text. Positions and lengths cross
 * the interface as int and are checked or clamped before the cast to size_t, since a negative
 * value would become a huge offset. Searches report a miss as -1, and the extracting methods
 * return new strings and leave this one alone. Format passes its arguments on to FormatV.
 * GetBuffer and ReleaseBuffer form a pair around direct writes by a caller.
 */
#include "platform/afx/AfxString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "platform/user/Resource.h"

int CString::Find(char c, int start) const
{
    // A start equal to the length is allowed: a character search then misses, while the text
    // overload finds an empty text there.
    if (start < 0 || start > GetLength()) return -1;
    const size_t pos = m_s.find(c, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char* text, int start) const
{
    if (!text || start < 0 || start > GetLength()) return -1;
    const size_t pos = m_s.find(text, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char c) const
{
    const size_t pos = m_s.rfind(c);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

CString CString::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_s.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_s.substr(m_s.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

// Both values are clamped, first before count, because the room left depends on it. For "abcdef",
// Mid(4, 10) keeps first at 4, cuts count to 2 and gives "ef".
CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

void CString::MakeUpper()
{
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which bytes above 127 can be where char is signed.
    for (char& c : m_s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void CString::MakeLower()
{
    for (char& c : m_s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void CString::TrimLeft()
{
    size_t n = 0;
    while (n < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[n]))) ++n;
    m_s.erase(0, n);
}

void CString::TrimRight()
{
    while (!m_s.empty() && std::isspace(static_cast<unsigned char>(m_s.back()))) m_s.pop_back();
}

int CString::Replace(const char* from, const char* to)
{
    // An empty search text would match at each position without advancing, so it counts as no
    // replacement.
    if (!from || !*from) return 0;
    const std::string f(from);
    const std::string t(to ? to : "");
    int count = 0;
    size_t pos = 0;
    while ((pos = m_s.find(f, pos)) != std::string::npos) {
        m_s.replace(pos, f.size(), t);
        // The search resumes behind the inserted text, so a replacement that contains the search
        // text ends. Replacing "a" with "aa" in "aa" gives "aaaa" and returns 2.
        pos += t.size();
        ++count;
    }
    return count;
}

int CString::Remove(char c)
{
    const auto before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), c), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, const char* text)
{
    index = std::clamp(index, 0, GetLength());
    if (text) m_s.insert(static_cast<size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    // An index outside the text changes nothing; a count that runs past the end erases up to the
    // end.
    if (index >= 0 && index < GetLength() && count > 0) m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args)
{
    if (!format) {
        m_s.clear();
        return;
    }
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // second pass.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0) {
        m_s.clear();
        return;
    }
    // The extra byte holds the terminator. Since m_s is written last, the arguments may point into
    // this string's own text.
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    m_s.assign(buffer.data(), static_cast<size_t>(needed));
}

BOOL CString::LoadString(UINT id)
{
    char buffer[1024];
    const int n = LoadStringA(AfxGetResourceHandle(), id, buffer, static_cast<int>(sizeof(buffer)));
    // On failure the old text stays as it was.
    if (n <= 0) return FALSE;
    m_s.assign(buffer, static_cast<size_t>(n));
    return TRUE;
}

LPSTR CString::GetBuffer(int minLength)
{
    if (minLength > GetLength()) m_s.resize(static_cast<size_t>(minLength));
    return m_s.data();
}

LPSTR CString::GetBufferSetLength(int length)
{
    m_s.resize(static_cast<size_t>(std::max(0, length)));
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length cuts at the first null. After GetBuffer(260) and a write of "hello", that
    // null is at 5, so the length becomes 5.
    if (newLength < 0) {
        const size_t end = m_s.find('\0');
        if (end != std::string::npos) m_s.resize(end);
    } else {
        m_s.resize(std::min(static_cast<size_t>(newLength), m_s.size()));
    }
}

CString AfxFormatText(LPCSTR format, LPCSTR arg1, LPCSTR arg2)
{
    std::string out;
    // One pass over the format means that a %1 or %2 inside an argument is not expanded. Other
    // percent signs are copied, and a null argument inserts nothing: "%1 of %2" with "3" and "7"
    // gives "3 of 7".
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
            const char* arg = p[1] == '1' ? arg1 : arg2;
            if (arg) out += arg;
            ++p;
        } else {
            out += *p;
        }
    }
    return CString(out);
}
