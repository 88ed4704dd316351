/*
 * Builds a mail from a MAPI message and hands it out piece by piece. ComposeMail checks
 * recipients, texts and attachments before it adds anything to the ComposedMail, so a refused
 * message leaves that untouched. Text is stored ready to send, whereas attachments are stored as
 * open descriptors that Next reads and encodes on demand. Descriptors pass from OpenFiles to
 * ComposedMail, and each closes what it still holds when destroyed. Next goes through the pieces
 * once, and fails if a file's length no longer agrees with the size taken when it was opened.
 */
#include "platform/mail/MailMessage.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/mail/Base64.h"
#include "platform/mail/HeaderFields.h"

namespace platform::mail {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
// What one piece of a file holds: whole base64 lines, and little memory.
constexpr size_t kFilePieceBytes = kBase64LineBytes * 1024;
// The longest address a mail server need take (RFC 5321: a path of 256
// characters with its angle brackets, a local part of 64).
constexpr size_t kLongestAddress = 254;
constexpr size_t kLongestLocalPart = 64;
// Marks a text part; 0 would not do, being the index of the first attachment.
constexpr ULONG kNoFile = static_cast<ULONG>(-1);

// Runs of allowed characters with single dots between them: "a.b" passes, while ".a", "a." and
// "a..b" fail.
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

// Exactly one @, with a dot-atom on either side. Quoted local parts and bracketed hosts are
// refused, since neither character test lets quotes or brackets through; a host without a dot
// passes.
bool IsAddress(std::string_view address)
{
    const size_t at = address.find('@');
    if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) return false;
    if (address.size() > kLongestAddress || at > kLongestLocalPart) return false;
    return IsDotAtom(address.substr(0, at), &IsAtext) && IsDotAtom(address.substr(at + 1), &IsHostCharacter);
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Takes off the outer quotes and the backslash of each escaped character; a phrase not quoted at
// both ends comes back unchanged.
std::string Unquoted(std::string_view phrase)
{
    if (phrase.size() < 2 || phrase.front() != '"' || phrase.back() != '"') return std::string(phrase);
    std::string out;
    for (size_t i = 1; i + 1 < phrase.size(); ++i) {
        // The bound keeps the skip from landing on the closing quote, which would then be added to
        // the name.
        if (phrase[i] == '\\' && i + 2 < phrase.size()) ++i;
        out += phrase[i];
    }
    return out;
}

struct Recipient {
    ULONG recipientClass;
    std::string displayName;  // may be empty
    std::string address;
};

// Stops at the first recipient that fails, with those before it already in the list, so the list
// is of use only on success. A message without recipients is an error too.
ULONG CollectRecipients(const MapiMessage& message, std::vector<Recipient>* recipients)
{
    if (message.nRecipCount > 0 && !message.lpRecips) return MAPI_E_INVALID_RECIPS;
    for (ULONG i = 0; i < message.nRecipCount; ++i) {
        const MapiRecipDesc& r = message.lpRecips[i];
        if (r.ulRecipClass != MAPI_TO && r.ulRecipClass != MAPI_CC && r.ulRecipClass != MAPI_BCC)
            return MAPI_E_BAD_RECIPTYPE;
        std::string_view name = r.lpszName ? r.lpszName : "";
        std::string_view given = r.lpszAddress ? r.lpszAddress : "";
        // Checked before anything is parsed: a line feed in a name could otherwise start a header
        // field of its own.
        if (HasControlCharacter(name) || HasControlCharacter(given) || !IsUtf8(name) || !IsUtf8(given))
            return MAPI_E_UNKNOWN_RECIPIENT;
        Recipient recipient{r.ulRecipClass, std::string(), std::string()};
        if (!given.empty()) {
            // The address type prefix is optional and matched without case; blanks after it are
            // trimmed next.
            if (given.size() >= 5 && strncasecmp(given.data(), "SMTP:", 5) == 0) given.remove_prefix(5);
            given = Trimmed(given);
            if (!IsAddress(given)) return MAPI_E_UNKNOWN_RECIPIENT;
            recipient.address = std::string(given);
            recipient.displayName = std::string(Trimmed(name));
            // A name that merely repeats the address is dropped, and AddressField then writes the
            // bare address.
            if (recipient.displayName == recipient.address) recipient.displayName.clear();
        } else if (!ParseMailbox(name, &recipient.displayName, &recipient.address)) {
            return MAPI_E_UNKNOWN_RECIPIENT;
        }
        recipients->push_back(std::move(recipient));
    }
    return recipients->empty() ? MAPI_E_INVALID_RECIPS : SUCCESS_SUCCESS;
}

// "Name: a, b", or nothing when no recipient is of that class.
std::string AddressField(const char* fieldName, const std::vector<Recipient>& recipients, ULONG recipientClass)
{
    HeaderField field(fieldName);
    bool any = false;
    for (const Recipient& r : recipients) {
        if (r.recipientClass != recipientClass) continue;
        // The comma sticks to the recipient before it, so folding cannot put it at the start of a
        // line.
        if (any) field.Stick(",");
        any = true;
        if (r.displayName.empty()) {
            field.Word(r.address);
        } else {
            AddPhrase(&field, r.displayName);
            // One word, so that a fold never falls inside the address.
            field.Word("<" + r.address + ">");
        }
    }
    return any ? field.Text() : std::string();
}

// Quoted-printable text with line feeds as line ends; a line starting
// "From " or holding just "." is escaped too, so that no mail program along
// the way changes it.
std::string QuotedPrintable(std::string_view text)
{
    // CR LF and a lone CR both become one line feed: "a\r\nb\rc" is encoded as three lines.
    std::string normalised;
    normalised.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            normalised += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            normalised += text[i];
        }
    }
    std::string out;
    size_t lineStart = 0;
    // The comparison includes the size: after a final line feed one empty line is left, which ends
    // the loop without adding anything.
    while (lineStart <= normalised.size()) {
        size_t lineEnd = normalised.find('\n', lineStart);
        const bool lastLine = lineEnd == std::string::npos;
        if (lastLine) lineEnd = normalised.size();
        const std::string_view line(normalised.data() + lineStart, lineEnd - lineStart);
        size_t column = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            const bool atEnd = i + 1 == line.size();
            // Escaping the first character is enough: "From " becomes "=46rom " and a lone "."
            // becomes "=2E".
            const bool escapedStart = i == 0 && (line.substr(0, 5) == "From " || line == ".");
            std::string piece;
            // A blank or tab stays as it is except at the end of a line, where quoted-printable
            // requires it escaped because it may be stripped on the way.
            if (!escapedStart && ((c > 32 && c < 127 && c != '=') || ((c == ' ' || c == '\t') && !atEnd))) {
                piece = static_cast<char>(c);
            } else {
                piece = {'=', kHex[c >> 4], kHex[c & 15]};
            }
            // 75 characters and the "=" of the soft break make the 76 a line may have. Testing
            // whole pieces keeps an escape such as "=3D" from being cut in two.
            if (column + piece.size() > 75) {
                out += "=\n";
                column = 0;
            }
            out += piece;
            column += piece.size();
        }
        if (lastLine) {
            if (!line.empty()) out += "=\n";  // the text ends without a line feed
            break;
        }
        out += '\n';
        lineStart = lineEnd + 1;
    }
    return out;
}

// Holds no blank line at its end; ComposeMail adds the one that separates header and body.
std::string TextPartHeader()
{
    return "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: quoted-printable\n";
}

// An attachment, open and checked, before anything is sent.
struct OpenFile {
    std::string header;  // the part's header fields and the blank line
    // A plain number that this struct does not close: its holder does, first OpenFiles, then
    // ComposedMail.
    int fd = -1;
    uint64_t size = 0;
};

// Reads errno, so it has to be called right after the failed call, before anything else can change
// it.
ULONG NotThere()
{
    return errno == ENOENT || errno == ENOTDIR ? MAPI_E_ATTACHMENT_NOT_FOUND : MAPI_E_ATTACHMENT_OPEN_FAILURE;
}

// Only a regular file: a FIFO would wait for a writer and a device could
// have no end. Other kinds are not even opened, as opening some devices
// does something; the look before opening and the open itself do not wait
// (O_NONBLOCK), and what was opened is looked at again, as it may have
// been replaced meanwhile. A symbolic link to a regular file is as good as
// the file.
ULONG OpenAttachment(const MapiFileDesc& file, OpenFile* open)
{
    if (!file.lpszPathName || !*file.lpszPathName) return MAPI_E_ATTACHMENT_NOT_FOUND;
    // The name the reader sees: the given file name, else the last part of the path, so
    // "/tmp/a.pdf" is shown as "a.pdf".
    std::string_view shown = file.lpszFileName && *file.lpszFileName ? file.lpszFileName : file.lpszPathName;
    if (!(file.lpszFileName && *file.lpszFileName)) {
        const size_t slash = shown.rfind('/');
        if (slash != std::string_view::npos) shown.remove_prefix(slash + 1);
    }
    // The name goes into two header fields, so it is checked like the other header texts, and
    // before a descriptor exists that would need closing.
    if (HasControlCharacter(shown) || !IsUtf8(shown)) return MAPI_E_FAILURE;
    struct stat st {};
    if (stat(file.lpszPathName, &st) != 0) return NotThere();
    if (!S_ISREG(st.st_mode)) return MAPI_E_ATTACHMENT_OPEN_FAILURE;
    const int fd = ::open(file.lpszPathName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return NotThere();
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return MAPI_E_ATTACHMENT_OPEN_FAILURE;
    }
    // Back to blocking reads: Next retries only after EINTR and takes every other read error as a
    // failure of the mail.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    HeaderField type("Content-Type");
    type.Word("application/octet-stream");
    AddParameter(&type, "name", shown);
    HeaderField disposition("Content-Disposition");
    disposition.Word("attachment");
    AddParameter(&disposition, "filename", shown);
    open->header = type.Text() + "Content-Transfer-Encoding: base64\n" + disposition.Text() + "\n";
    open->fd = fd;
    // The size of the file actually opened, since fstat has overwritten what stat found by name.
    // Next holds the file to it.
    open->size = static_cast<uint64_t>(st.st_size);
    return SUCCESS_SUCCESS;
}

// Every attachment open, or none.
class OpenFiles {
public:
    OpenFiles() = default;
    // A copy would close the same descriptors a second time.
    OpenFiles(const OpenFiles&) = delete;
    OpenFiles& operator=(const OpenFiles&) = delete;
    ~OpenFiles()
    {
        for (const OpenFile& f : m_files)
            if (f.fd >= 0) close(f.fd);
    }
    // The limit applies to the sum of the file sizes before base64, which adds over a third; a sum
    // equal to the limit passes.
    ULONG Open(const MapiMessage& message, uint64_t limit)
    {
        if (message.nFileCount > 0 && !message.lpFiles) return MAPI_E_ATTACHMENT_NOT_FOUND;
        uint64_t total = 0;
        for (ULONG i = 0; i < message.nFileCount; ++i) {
            OpenFile file;
            if (const ULONG result = OpenAttachment(message.lpFiles[i], &file); result != SUCCESS_SUCCESS)
                return result;
            // Kept before the limit is tested, so that the destructor closes this file too when
            // the sum is too large.
            m_files.push_back(file);
            total += file.size;
            if (total > limit) return MAPI_E_ATTACHMENT_TOO_LARGE;
        }
        return SUCCESS_SUCCESS;
    }
    // Hands the file over to the mail.
    OpenFile Take(ULONG index)
    {
        OpenFile file = m_files[index];
        // From here the caller has to close the descriptor; the destructor skips it. Each index
        // can be taken only once.
        m_files[index].fd = -1;
        return file;
    }

private:
    std::vector<OpenFile> m_files;
};

}  // namespace

// Closes the files that Next did not finish, whether it stopped early, failed or was never called.
ComposedMail::~ComposedMail()
{
    for (const Piece& p : m_pieces)
        if (p.fd >= 0) close(p.fd);
}

// Joins the text to the last piece unless that is a file, so consecutive calls give one piece. A
// descriptor of 0 or more is what marks a file.
void ComposedMail::AddText(std::string_view text)
{
    if (m_pieces.empty() || m_pieces.back().fd >= 0) m_pieces.emplace_back();
    m_pieces.back().text += text;
}

// Takes over the descriptor. The size is the exact number of bytes Next must find in the file.
void ComposedMail::AddFile(int fd, uint64_t size)
{
    Piece piece;
    piece.fd = fd;
    piece.size = size;
    m_pieces.push_back(std::move(piece));
}

// Records the failure and returns false for Next to pass on. The failure stays, so later calls of
// Next give nothing more.
bool ComposedMail::Fail()
{
    m_failure = MAPI_E_ATTACHMENT_OPEN_FAILURE;
    return false;
}

// Gives the next stretch of the mail, which is never empty when the result is true. False means
// either the end or a failure, and m_failure tells which. Text is moved out, so the mail can be
// read only once.
bool ComposedMail::Next(std::string* piece)
{
    while (m_failure == SUCCESS_SUCCESS && m_next < m_pieces.size()) {
        Piece& p = m_pieces[m_next];
        if (p.fd < 0) {
            *piece = std::move(p.text);
            ++m_next;
            if (!piece->empty()) return true;
            continue;
        }
        if (m_read < p.size) {
            // At most 57 * 1024 = 58368 bytes, which become 1024 lines. Only the last piece of a
            // file can be shorter, so the pieces join without a short line in the middle.
            std::string bytes(static_cast<size_t>(std::min<uint64_t>(kFilePieceBytes, p.size - m_read)), '\0');
            size_t got = 0;
            // read may return less than asked for. The piece is filled completely before it is
            // encoded, or padding could end up inside the attachment.
            while (got < bytes.size()) {
                const ssize_t n = read(p.fd, bytes.data() + got, bytes.size() - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return Fail();  // an error, or the file got shorter
                got += static_cast<size_t>(n);
            }
            m_read += got;
            *piece = Base64Lines(bytes);
            return true;
        }
        // All of it read: a file that has grown meanwhile is not the one
        // that was looked at, and part of it is no attachment.
        char more = 0;
        ssize_t n;
        while ((n = read(p.fd, &more, 1)) < 0 && errno == EINTR) {
        }
        if (n != 0) return Fail();
        close(p.fd);
        // Keeps the destructor from closing it again.
        p.fd = -1;
        // The count belongs to the current file, and the next one starts from 0.
        m_read = 0;
        ++m_next;
    }
    return false;
}

// Takes a bare address or a name followed by an address in angle brackets. The outputs are written
// only on success.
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
    // One "<", and one ">" that is the last character. Brackets inside a quoted name are therefore
    // refused as well.
    if (text.back() != '>' || text.find('<', open + 1) != std::string_view::npos ||
        text.find('>') != text.size() - 1)
        return false;
    // The 2 stands for the two brackets: in "Ann <x>" the size is 7 and open is 4, which leaves 1
    // character.
    const std::string_view inner = Trimmed(text.substr(open + 1, text.size() - open - 2));
    if (!IsAddress(inner)) return false;
    const std::string_view phrase = Trimmed(text.substr(0, open));
    // A quoted display name holds no unescaped quote inside.
    if (!phrase.empty() && phrase.front() == '"') {
        if (phrase.size() < 2 || phrase.back() != '"') return false;
        for (size_t i = 1; i + 1 < phrase.size(); ++i) {
            if (phrase[i] == '\\') {
                // Steps over the escaped character, so that an escaped quote does not count as the
                // end of the name.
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

// Gives the result of the first check that fails. The boundary is used as it stands, within quotes
// in the header, so the caller must choose one that holds no quote and occurs in no part.
ULONG ComposeMail(const MapiMessage& message, const std::string& boundary, uint64_t attachmentLimit,
                  ComposedMail* mail)
{
    std::vector<Recipient> recipients;
    if (const ULONG result = CollectRecipients(message, &recipients); result != SUCCESS_SUCCESS) return result;

    const std::string_view subject = message.lpszSubject ? message.lpszSubject : "";
    if (HasControlCharacter(subject) || !IsUtf8(subject)) return MAPI_E_FAILURE;
    const std::string_view note = message.lpszNoteText ? message.lpszNoteText : "";
    // Control characters are allowed here, unlike in the subject: the note goes into the body,
    // where QuotedPrintable handles line ends and escapes the rest.
    if (!IsUtf8(note)) return MAPI_E_FAILURE;
    // Closes on return whatever was not handed over to the mail.
    OpenFiles files;
    if (const ULONG result = files.Open(message, attachmentLimit); result != SUCCESS_SUCCESS) return result;

    // An attachment at a character of the note text takes that character's
    // place; the others follow the text.
    std::vector<std::pair<size_t, ULONG>> placed;
    std::vector<ULONG> after;
    for (ULONG i = 0; i < message.nFileCount; ++i) {
        const size_t position = message.lpFiles[i].nPosition;
        // Of several attachments at one position, the first takes the place and the others go
        // after the text, as does one positioned beyond the end.
        const bool taken = std::any_of(placed.begin(), placed.end(), [&](const auto& p) { return p.first == position; });
        if (position < note.size() && !taken) {
            placed.emplace_back(position, i);
        } else {
            after.push_back(i);
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    struct Part {
        std::string text;  // a text part
        ULONG file = kNoFile;  // the attachment, if it is one
    };
    std::vector<Part> parts;
    auto addText = [&](std::string_view text) { parts.push_back({TextPartHeader() + "\n" + QuotedPrintable(text)}); };
    // The first byte of the note not yet used. With the note "ab#cd" and a file at position 2, the
    // parts are "ab", the file and "cd": the cursor moves to 3, past the character replaced.
    size_t cursor = 0;
    for (const auto& [position, index] : placed) {
        if (position > cursor) addText(note.substr(cursor, position - cursor));
        parts.push_back({std::string(), index});
        cursor = position + 1;
    }
    // An empty note without attachments still gives one empty text part, so there is always a part
    // to write.
    if (cursor < note.size() || parts.empty()) addText(note.substr(cursor));
    for (ULONG index : after) parts.push_back({std::string(), index});

    mail->AddText(AddressField("To", recipients, MAPI_TO));
    mail->AddText(AddressField("Cc", recipients, MAPI_CC));
    mail->AddText(AddressField("Bcc", recipients, MAPI_BCC));
    if (!subject.empty()) {
        // An empty subject gets no field at all.
        HeaderField field("Subject");
        AddText(&field, subject);
        mail->AddText(field.Text());
    }
    mail->AddText("MIME-Version: 1.0\n");
    if (parts.size() == 1) {
        mail->AddText(parts.front().text);
        return SUCCESS_SUCCESS;
    }
    HeaderField type("Content-Type");
    type.Word("multipart/mixed");
    type.Stick(";");
    type.Word("boundary=\"" + boundary + "\"");
    mail->AddText(type.Text() + "\n");
    // The line break before a delimiter belongs to the delimiter, so each
    // part gets one more: a text that ends in a line feed keeps it.
    for (const Part& part : parts) {
        mail->AddText("--" + boundary + "\n");
        if (part.file == kNoFile) {
            mail->AddText(part.text);
        } else {
            // Ownership moves here: files lets go of the descriptor, and AddFile below gives it to
            // the mail.
            const OpenFile file = files.Take(part.file);
            mail->AddText(file.header);
            mail->AddFile(file.fd, file.size);
        }
        mail->AddText("\n");
    }
    // The trailing "--" marks the last delimiter, after which no part follows.
    mail->AddText("--" + boundary + "--\n");
    return SUCCESS_SUCCESS;
}

}  // namespace platform::mail
