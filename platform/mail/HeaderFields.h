// The header fields of a mail: the checks on the texts that go into them,
// and the fields themselves, folded (RFC 5322) into lines of at most 76
// characters wherever words allow it. Texts that are not short plain ASCII
// words go as RFC 2047 encoded words, file names as RFC 2231 parameters;
// both are cut only between whole UTF-8 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::mail {

// The longest line a field has, unless one word is longer (an address).
constexpr size_t kHeaderLineLimit = 76;

// A C0 or C1 control character or DEL: any of them could end a field.
bool HasControlCharacter(std::string_view text);
// Well-formed UTF-8: no stray continuation byte, no character cut short, no
// overlong form, no surrogate, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view text);

// One field, built word by word: a word that would take its line past the
// limit goes on a new line, after a line feed and the blank before it.
class HeaderField {
public:
    explicit HeaderField(std::string_view name);
    // The word after a blank.
    void Word(std::string_view word);
    // Text that sticks to the word before it (a comma, a semicolon).
    void Stick(std::string_view text);
    // The field, ending in a line feed.
    std::string Text() const { return m_text + "\n"; }

private:
    std::string m_text;
    size_t m_lineLength = 0;
    bool m_hasWord = false;
};

// Unstructured text (a subject): plain words where the text is short
// printable ASCII words with single blanks between, else encoded words.
void AddText(HeaderField* field, std::string_view utf8);
// A display name: atoms, one quoted string or encoded words.
void AddPhrase(HeaderField* field, std::string_view utf8);
// "; name=value": a quoted string when the value is short printable ASCII,
// else name*=UTF-8''... cut into numbered sections where it is long.
void AddParameter(HeaderField* field, std::string_view name, std::string_view utf8);

// RFC 5322 atext: the characters an atom may hold.
bool IsAtext(char c);

}  // namespace platform::mail
