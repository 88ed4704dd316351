/*
 * Builds the text of a mail from a MAPI message: address and subject fields, then a single MIME
 * part or a multipart body. ComposeMail checks the recipients, subject and sender, places the
 * attachments against the note text, encodes the parts and joins them last, so a failure leaves
 * the mail's text untouched. Errors come back as MAPI codes from the helper that met them. Text is
 * labelled as UTF-8 and lines end in a bare line feed. Names and subjects are refused when they
 * hold control characters, because a line break in one could start another header field.
 */
#include "platform/mail/MailMessage.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::mail {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHex[] = "0123456789ABCDEF";

std::string Base64(std::string_view bytes)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        const auto b2 = static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64[b0 >> 2];
        out += kBase64[((b0 & 3) << 4) | (b1 >> 4)];
        out += kBase64[((b1 & 15) << 2) | (b2 >> 6)];
        out += kBase64[b2 & 63];
    }
    // One byte left over gives two characters and "==", two give three and "=". For "M" (77), 77
    // >> 2 is 19 and (77 & 3) << 4 is 16, so the result is "TQ==".
    if (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const unsigned b1 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
        out += kBase64[b0 >> 2];
        out += kBase64[((b0 & 3) << 4) | (b1 >> 4)];
        out += i + 1 < bytes.size() ? kBase64[(b1 & 15) << 2] : '=';
        out += '=';
    }
    return out;
}

// 76 characters are 19 groups, or 57 bytes, so a group is not split between lines. Empty input
// gives no line.
std::string Base64Lines(std::string_view bytes)
{
    const std::string encoded = Base64(bytes);
    std::string out;
    out.reserve(encoded.size() + encoded.size() / 76 + 1);
    for (size_t i = 0; i < encoded.size(); i += 76) {
        out.append(encoded, i, 76);
        out += '\n';
    }
    return out;
}

// Bytes of 0x80 and above fail whether char is signed or not: they are either negative or beyond
// 0x7F. Empty text passes.
bool IsPrintableAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// RFC 5322 atext: the characters an atom may hold.
bool IsAtext(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminator of its string, so a zero byte has to be ruled out first.
    return c != '\0' && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr;
}

// Dots may only separate non-empty runs of allowed characters: "a.b" passes; ".a", "a." and "a..b"
// fail.
bool IsDotAtom(std::string_view text, bool (*allowed)(char))
{
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    char previous = '\0';
    for (char c : text) {
        if (c == '.') {
            if (previous == '.') return false;
        } else if (!allowed(c)) {
            return false;
        }
        previous = c;
    }
    return true;
}

bool IsHostCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Stricter than the mail standard: exactly one "@", no quoted local part, no bracketed domain and
// no characters outside ASCII.
bool IsAddress(std::string_view address)
{
    const size_t at = address.find('@');
    if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) return false;
    return IsDotAtom(address.substr(0, at), &IsAtext) && IsDotAtom(address.substr(at + 1), &IsHostCharacter);
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// RFC 2047 encoded words of at most 75 characters, each holding whole UTF-8
// characters, joined by separator.
std::string EncodedWords(std::string_view text, const char* separator)
{
    // With the 12 characters of "=?UTF-8?B?" and "?=" a word has 72. The next multiple of three,
    // 48 bytes, would make 76 and pass the limit.
    constexpr size_t kBytesPerWord = 45;  // 60 characters of base64
    std::string out;
    size_t start = 0;
    // If a two-byte character lies at offsets 44 and 45, the end moves from 45 back to 44 and the
    // character opens the next word. The bound start + 1 keeps malformed text made of continuation
    // bytes from stalling the loop.
    while (start < text.size()) {
        size_t end = std::min(text.size(), start + kBytesPerWord);
        // Step back over continuation bytes so that no character is split.
        while (end < text.size() && end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        if (!out.empty()) out += separator;
        out += "=?UTF-8?B?";
        out += Base64(text.substr(start, end - start));
        out += "?=";
        start = end;
    }
    return out;
}

// A dot is no atom character, so "J. Smith" is not plain and gets quoted. "=?" is refused although
// both characters are allowed, since a reader could take it for the start of an encoded word.
bool IsPlainPhrase(std::string_view text)
{
    if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
    if (text.find("=?") != std::string_view::npos) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || IsAtext(c); });
}

// A display name for an address field: atoms as they are, other printable
// ASCII as a quoted string, anything else as encoded words.
std::string DisplayPhrase(std::string_view name)
{
    if (IsPlainPhrase(name)) return std::string(name);
    if (IsPrintableAscii(name)) {
        std::string quoted = "\"";
        for (char c : name) {
            // Quotes and backslashes would otherwise end the string or swallow the next character;
            // Unquoted removes these escapes again.
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        return quoted + "\"";
    }
    return EncodedWords(name, " ");
}

// Text without a quote at both ends is returned unchanged.
std::string Unquoted(std::string_view phrase)
{
    if (phrase.size() < 2 || phrase.front() != '"' || phrase.back() != '"') return std::string(phrase);
    std::string out;
    for (size_t i = 1; i + 1 < phrase.size(); ++i) {
        // The bound keeps the closing quote out of the result: a backslash right before it is
        // copied as an ordinary character.
        if (phrase[i] == '\\' && i + 2 < phrase.size()) ++i;
        out += phrase[i];
    }
    return out;
}

// One checked recipient; AddressField later selects by class and copies the mailbox unchanged.
struct Recipient {
    ULONG recipientClass;
    std::string mailbox;  // as it goes into the header field
};

// Turns the recipients into finished mailboxes in their given order and stops at the first bad
// one. A message with no recipients at all is an error too.
ULONG CollectRecipients(const MapiMessage& message, std::vector<Recipient>* recipients)
{
    if (message.nRecipCount > 0 && !message.lpRecips) return MAPI_E_INVALID_RECIPS;
    for (ULONG i = 0; i < message.nRecipCount; ++i) {
        const MapiRecipDesc& r = message.lpRecips[i];
        if (r.ulRecipClass != MAPI_TO && r.ulRecipClass != MAPI_CC && r.ulRecipClass != MAPI_BCC)
            return MAPI_E_BAD_RECIPTYPE;
        std::string_view name = r.lpszName ? r.lpszName : "";
        std::string_view given = r.lpszAddress ? r.lpszAddress : "";
        if (HasControlCharacter(name) || HasControlCharacter(given)) return MAPI_E_UNKNOWN_RECIPIENT;
        std::string display;
        std::string address;
        if (!given.empty()) {
            if (given.size() >= 5 && strncasecmp(given.data(), "SMTP:", 5) == 0) given.remove_prefix(5);
            given = Trimmed(given);
            if (!IsAddress(given)) return MAPI_E_UNKNOWN_RECIPIENT;
            address = std::string(given);
            display = std::string(Trimmed(name));
            // A name that merely repeats the address is dropped, so the field shows the bare
            // address.
            if (display == address) display.clear();
        } else if (!ParseMailbox(name, &display, &address)) {
            return MAPI_E_UNKNOWN_RECIPIENT;
        }
        const std::string mailbox = display.empty() ? address : DisplayPhrase(display) + " <" + address + ">";
        recipients->push_back(Recipient{r.ulRecipClass, mailbox});
    }
    return recipients->empty() ? MAPI_E_INVALID_RECIPS : SUCCESS_SUCCESS;
}

// "Name: a, b" folded so that no line grows far beyond 76 characters.
std::string AddressField(const char* fieldName, const std::vector<Recipient>& recipients, ULONG recipientClass)
{
    // Stays empty when no recipient has this class, so ComposeMail can append the result for all
    // three classes without writing a bare field name.
    std::string field;
    size_t lineLength = 0;
    for (const Recipient& r : recipients) {
        if (r.recipientClass != recipientClass) continue;
        if (field.empty()) {
            field = std::string(fieldName) + ": ";
            lineLength = field.size();
        } else if (lineLength + 2 + r.mailbox.size() > 76) {
            // The leading blank marks the new line as a continuation of the same field. After "To:
            // " and a 60-character mailbox the line has 64; a further 20 would make 86, so it
            // moves down. A single mailbox longer than the limit stays whole.
            field += ",\n ";
            lineLength = 1;
        } else {
            field += ", ";
            lineLength += 2;
        }
        field += r.mailbox;
        lineLength += r.mailbox.size();
    }
    return field.empty() ? field : field + "\n";
}

// Quoted-printable text with line feeds as line ends; a line starting
// "From " or holding just "." is escaped too, so that no mail program along
// the way changes it.
std::string QuotedPrintable(std::string_view text)
{
    std::string normalised;
    normalised.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // CR LF and a lone CR both become one line feed, so the loop below has a single line end
        // to look for.
        if (text[i] == '\r') {
            normalised += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            normalised += text[i];
        }
    }
    std::string out;
    size_t lineStart = 0;
    // The bound is inclusive: text that is empty or ends in a line feed reaches one last empty
    // line, which adds nothing and ends the loop.
    while (lineStart <= normalised.size()) {
        size_t lineEnd = normalised.find('\n', lineStart);
        const bool lastLine = lineEnd == std::string::npos;
        if (lastLine) lineEnd = normalised.size();
        const std::string_view line(normalised.data() + lineStart, lineEnd - lineStart);
        size_t column = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            const bool atEnd = i + 1 == line.size();
            // Escaping the first character is enough: "From " becomes "=46rom " and "." becomes
            // "=2E".
            const bool escapedStart = i == 0 && (line.substr(0, 5) == "From " || line == ".");
            std::string piece;
            // A blank or tab at the end of a line is escaped because mail transport may strip it:
            // "a " becomes "a=20". Bytes outside ASCII are escaped one by one.
            if (!escapedStart && ((c > 32 && c < 127 && c != '=') || ((c == ' ' || c == '\t') && !atEnd))) {
                piece = static_cast<char>(c);
            } else {
                piece = {'=', kHex[c >> 4], kHex[c & 15]};
            }
            // 75 leaves room for the "=" of the soft break within 76 characters. Testing the whole
            // piece keeps an escape such as "=3D" on one line.
            if (column + piece.size() > 75) {
                out += "=\n";
                column = 0;
            }
            out += piece;
            column += piece.size();
        }
        if (lastLine) {
            // A soft break ends the line in the file but vanishes on decoding, so the reader gets
            // no line feed that the text did not have.
            if (!line.empty()) out += "=\n";  // the text ends without a line feed
            break;
        }
        out += '\n';
        lineStart = lineEnd + 1;
    }
    return out;
}

// A MIME parameter: quoted when printable ASCII, else in RFC 2231 form.
std::string Parameter(const char* name, std::string_view value)
{
    std::string out = std::string("; ") + name;
    if (IsPrintableAscii(value)) {
        out += "=\"";
        for (char c : value) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    // A file name "é.txt" becomes filename*=UTF-8''%C3%A9.txt. The percent sign, the apostrophe
    // and the asterisk have a meaning in this form and are therefore encoded as well.
    out += "*=UTF-8''";
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            (c != 0 && std::strchr("!#$&+-.^_`|~", c))) {
            out += static_cast<char>(c);
        } else {
            out += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return out;
}

// Appends to bytes, which may hold part of the file after a read error. A directory can be opened
// this way but fails at the first read.
ULONG ReadFile(const char* path, std::string* bytes)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? MAPI_E_ATTACHMENT_NOT_FOUND : MAPI_E_ATTACHMENT_OPEN_FAILURE;
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before it got data; the same read is tried again.
            if (errno == EINTR) continue;
            close(fd);
            return MAPI_E_ATTACHMENT_OPEN_FAILURE;
        }
        bytes->append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return SUCCESS_SUCCESS;
}

// Ends without the blank line that closes a part's header; callers add it before the text.
std::string TextPartHeader()
{
    return "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: quoted-printable\n";
}

// The path names the file to read, the file name is what the recipient sees. Without a file name
// the last component of the path is shown, so the sender's directories stay out of the mail. The
// part is written only on success.
ULONG AttachmentPart(const MapiFileDesc& file, std::string* part)
{
    if (!file.lpszPathName || !*file.lpszPathName) return MAPI_E_ATTACHMENT_NOT_FOUND;
    std::string_view shown = file.lpszFileName && *file.lpszFileName ? file.lpszFileName : file.lpszPathName;
    if (!(file.lpszFileName && *file.lpszFileName)) {
        const size_t slash = shown.rfind('/');
        if (slash != std::string_view::npos) shown.remove_prefix(slash + 1);
    }
    if (HasControlCharacter(shown)) return MAPI_E_FAILURE;
    std::string bytes;
    if (const ULONG result = ReadFile(file.lpszPathName, &bytes); result != SUCCESS_SUCCESS) return result;
    *part = "Content-Type: application/octet-stream" + Parameter("name", shown) +
            "\nContent-Transfer-Encoding: base64\nContent-Disposition: attachment" + Parameter("filename", shown) +
            "\n\n" + Base64Lines(bytes);
    return SUCCESS_SUCCESS;
}

}  // namespace

bool HasControlCharacter(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes 0x80 to 0x9F count only after 0xC2, because elsewhere they are ordinary
        // continuation bytes: "À" is C3 80 and passes.
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080 to U+009F in UTF-8
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

bool ParseMailbox(std::string_view text, std::string* displayName, std::string* address)
{
    if (HasControlCharacter(text)) return false;
    text = Trimmed(text);
    const size_t open = text.find('<');
    if (open == std::string_view::npos) {
        if (!IsAddress(text)) return false;
        displayName->clear();
        *address = std::string(text);
        return true;
    }
    // The one "<" must be closed by the one ">" at the very end. This also refuses a quoted name
    // that contains an angle bracket.
    if (text.back() != '>' || text.find('<', open + 1) != std::string_view::npos ||
        text.find('>') != text.size() - 1)
        return false;
    // Subtracting 2 drops both brackets: "<a@b>" has size 5 and open 0, which leaves 3 characters.
    const std::string_view inner = Trimmed(text.substr(open + 1, text.size() - open - 2));
    if (!IsAddress(inner)) return false;
    const std::string_view phrase = Trimmed(text.substr(0, open));
    // A quoted display name holds no unescaped quote inside.
    if (!phrase.empty() && phrase.front() == '"') {
        if (phrase.size() < 2 || phrase.back() != '"') return false;
        for (size_t i = 1; i + 1 < phrase.size(); ++i) {
            if (phrase[i] == '\\') {
                ++i;
            } else if (phrase[i] == '"') {
                return false;
            }
        }
    }
    *displayName = Unquoted(phrase);
    *address = std::string(inner);
    return true;
}

// The boundary is used only when there is more than one part. On failure the text is unchanged,
// but senderName may already be set.
ULONG ComposeMail(const MapiMessage& message, const std::string& boundary, ComposedMail* mail)
{
    std::vector<Recipient> recipients;
    if (const ULONG result = CollectRecipients(message, &recipients); result != SUCCESS_SUCCESS) return result;

    const std::string_view subject = message.lpszSubject ? message.lpszSubject : "";
    if (HasControlCharacter(subject)) return MAPI_E_FAILURE;
    std::string_view sender;
    if (message.lpOriginator && message.lpOriginator->lpszName) sender = Trimmed(message.lpOriginator->lpszName);
    if (HasControlCharacter(sender)) return MAPI_E_FAILURE;
    // Passed to the program as its own argument: an atom phrase or encoded
    // words, which no program needs to quote.
    mail->senderName = sender.empty() ? std::string() : IsPlainPhrase(sender) ? std::string(sender) : EncodedWords(sender, " ");

    // An attachment at a character of the note text takes that character's
    // place; the others follow the text.
    const std::string_view note = message.lpszNoteText ? message.lpszNoteText : "";
    if (message.nFileCount > 0 && !message.lpFiles) return MAPI_E_ATTACHMENT_NOT_FOUND;
    // Pairs of a byte offset in the note and an attachment index.
    std::vector<std::pair<size_t, ULONG>> placed;
    std::vector<ULONG> after;
    for (ULONG i = 0; i < message.nFileCount; ++i) {
        const size_t position = message.lpFiles[i].nPosition;
        // The first attachment at an offset gets it. In a note of 10 bytes with positions 3, 3 and
        // 99, the first is placed and the other two follow the text.
        const bool taken = std::any_of(placed.begin(), placed.end(), [&](const auto& p) { return p.first == position; });
        if (position < note.size() && !taken) {
            placed.emplace_back(position, i);
        } else {
            after.push_back(i);
        }
    }
    // The loop below moves its cursor forward only, so the offsets must ascend.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<std::string> parts;
    size_t cursor = 0;
    auto addAttachment = [&](ULONG index) {
        std::string part;
        const ULONG result = AttachmentPart(message.lpFiles[index], &part);
        if (result == SUCCESS_SUCCESS) parts.push_back(std::move(part));
        return result;
    };
    for (const auto& [position, index] : placed) {
        // For the note "ab*cd" with an attachment at 2, the parts are "ab", the attachment and
        // "cd". An attachment at the start or directly after another one produces no empty text
        // part.
        if (position > cursor) parts.push_back(TextPartHeader() + "\n" + QuotedPrintable(note.substr(cursor, position - cursor)));
        if (const ULONG result = addAttachment(index); result != SUCCESS_SUCCESS) return result;
        // Steps over the character whose place the attachment took.
        cursor = position + 1;
    }
    // An empty note without attachments placed in it still yields one text part, so there is a
    // body and parts.front() below is valid.
    if (cursor < note.size() || parts.empty()) parts.push_back(TextPartHeader() + "\n" + QuotedPrintable(note.substr(cursor)));
    for (ULONG index : after)
        if (const ULONG result = addAttachment(index); result != SUCCESS_SUCCESS) return result;

    std::string& text = mail->text;
    // No step from here on returns an error, so the caller's text is replaced only by a complete
    // mail.
    text.clear();
    text += AddressField("To", recipients, MAPI_TO);
    text += AddressField("Cc", recipients, MAPI_CC);
    text += AddressField("Bcc", recipients, MAPI_BCC);
    if (!subject.empty()) {
        // Blanks at either end are no part of a plain field's value.
        const bool plain = IsPrintableAscii(subject) && subject.find("=?") == std::string_view::npos &&
                           subject.front() != ' ' && subject.back() != ' ';
        // Encoded words are joined by a line feed and a blank, which folds the field with one word
        // to a line.
        text += "Subject: " + (plain ? std::string(subject) : EncodedWords(subject, "\n ")) + "\n";
    }
    text += "MIME-Version: 1.0\n";
    // A lone part needs no boundary: its own header lines continue the mail's header, so no blank
    // line may come before them.
    if (parts.size() == 1) {
        text += parts.front();
        return SUCCESS_SUCCESS;
    }
    text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
    // The line break before a delimiter belongs to the delimiter, so each
    // part gets one more: a text that ends in a line feed keeps it.
    for (const std::string& part : parts) text += "--" + boundary + "\n" + part + "\n";
    // The two extra hyphens mark the end of the last part.
    text += "--" + boundary + "--\n";
    return SUCCESS_SUCCESS;
}

}  // namespace platform::mail
