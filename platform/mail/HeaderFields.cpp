#include "platform/mail/HeaderFields.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/mail/Base64.h"

namespace platform::mail {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
// A plain word longer than this goes encoded, so that it fits a line after
// any field name of this provider.
constexpr size_t kLongestPlainWord = 60;
// 39 bytes make 52 characters of base64 and an encoded word of 64, which
// fits on the first line after "Subject: ".
constexpr size_t kBytesPerEncodedWord = 39;
// The value characters of one RFC 2231 section.
constexpr size_t kSectionCharacters = 48;

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where a piece of at most limit bytes from start ends without cutting a
// character (a character longer than limit is taken whole).
size_t CharacterBoundary(std::string_view text, size_t start, size_t limit)
{
    size_t end = std::min(text.size(), start + limit);
    while (end < text.size() && end > start && IsContinuationByte(text[end])) --end;
    if (end == start) {
        end = start + 1;
        while (end < text.size() && IsContinuationByte(text[end])) ++end;
    }
    return end;
}

bool IsPrintableAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t start = 0;
    for (;;) {
        const size_t blank = text.find(' ', start);
        words.push_back(text.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
        if (blank == std::string_view::npos) return words;
        start = blank + 1;
    }
}

// Words of characters for which allowed is true, one blank between each,
// none empty or longer than a plain word may be; nothing like the start of
// an encoded word.
bool IsPlainWords(std::string_view text, bool (*allowed)(char))
{
    if (text.empty() || text.find("=?") != std::string_view::npos) return false;
    for (std::string_view word : Words(text)) {
        if (word.empty() || word.size() > kLongestPlainWord) return false;
        if (!std::all_of(word.begin(), word.end(), allowed)) return false;
    }
    return true;
}

bool IsVisibleAscii(char c)
{
    return c > 0x20 && c < 0x7F;
}

void AddEncodedWords(HeaderField* field, std::string_view text)
{
    for (size_t start = 0; start < text.size();) {
        const size_t end = CharacterBoundary(text, start, kBytesPerEncodedWord);
        field->Word("=?UTF-8?B?" + Base64(text.substr(start, end - start)) + "?=");
        start = end;
    }
}

std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// RFC 2231 attribute-char: what a parameter value holds without %-escape.
bool IsAttributeCharacter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("!#$&+-.^_`|~", c));
}

std::string PercentEncoded(std::string_view text)
{
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsAttributeCharacter(c)) {
            out += static_cast<char>(c);
        } else {
            out += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return out;
}

}  // namespace

bool HasControlCharacter(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080 to U+009F in UTF-8
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

bool IsUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;  // a continuation byte, an overlong two-byte lead or no lead at all
        }
        if (text.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            if (!IsContinuationByte(text[i + k])) return false;
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool IsAtext(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != '\0' && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr;
}

HeaderField::HeaderField(std::string_view name) : m_text(std::string(name) + ":"), m_lineLength(m_text.size())
{
}

void HeaderField::Word(std::string_view word)
{
    // The first word stays beside the name: a line of the name alone says
    // nothing and some readers take it for an empty field.
    if (m_hasWord && m_lineLength + 1 + word.size() > kHeaderLineLimit) {
        m_text += '\n';
        m_lineLength = 0;
    }
    m_text += ' ';
    m_text += word;
    m_lineLength += 1 + word.size();
    m_hasWord = true;
}

void HeaderField::Stick(std::string_view text)
{
    m_text += text;
    m_lineLength += text.size();
}

void AddText(HeaderField* field, std::string_view utf8)
{
    // Folding keeps every blank (a reader takes out only the line feeds),
    // but a line of blanks alone is not allowed: runs of blanks and blanks
    // at either end go encoded, as does anything else outside plain words.
    if (IsPlainWords(utf8, &IsVisibleAscii)) {
        for (std::string_view word : Words(utf8)) field->Word(word);
    } else {
        AddEncodedWords(field, utf8);
    }
}

void AddPhrase(HeaderField* field, std::string_view utf8)
{
    if (IsPlainWords(utf8, &IsAtext)) {
        for (std::string_view word : Words(utf8)) field->Word(word);
    } else if (const std::string quoted = Quoted(utf8); IsPrintableAscii(utf8) && quoted.size() <= kLongestPlainWord) {
        field->Word(quoted);
    } else {
        AddEncodedWords(field, utf8);
    }
}

void AddParameter(HeaderField* field, std::string_view name, std::string_view utf8)
{
    field->Stick(";");
    const std::string plain = std::string(name) + "=" + Quoted(utf8);
    if (IsPrintableAscii(utf8) && plain.size() <= kLongestPlainWord) {
        field->Word(plain);
        return;
    }
    const std::string whole = std::string(name) + "*=UTF-8''" + PercentEncoded(utf8);
    if (whole.size() <= kLongestPlainWord) {
        field->Word(whole);
        return;
    }
    // Sections name*0*=UTF-8''..., name*1*=..., each of whole characters.
    size_t section = 0;
    for (size_t start = 0; start < utf8.size(); ++section) {
        size_t end = start;
        std::string value;
        while (end < utf8.size()) {
            const size_t next = CharacterBoundary(utf8, end, 1);
            const std::string piece = PercentEncoded(utf8.substr(end, next - end));
            if (!value.empty() && value.size() + piece.size() > kSectionCharacters) break;
            value += piece;
            end = next;
        }
        if (section > 0) field->Stick(";");
        field->Word(std::string(name) + "*" + std::to_string(section) + "*=" + (section == 0 ? "UTF-8''" : "") + value);
        start = end;
    }
}

}  // namespace platform::mail
