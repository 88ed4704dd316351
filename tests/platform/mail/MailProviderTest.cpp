// The mail provider behind "MAPI32.DLL", reached the way the game reaches
// it (LoadLibraryA, GetProcAddress), against stand-in mail programs of the
// test's own; what they receive is read back by Python's e-mail package.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mail/MailTestSupport.h"
#include "platform/Afx.h"
#include "platform/kernel/Libraries.h"
#include "platform/kernel/SearchPath.h"
#include "platform/kernel/SystemProfile.h"
#include "platform/mail/Mapi.h"

namespace {

using namespace mailtest;

// Whether process PID ends (is gone, or a zombie) within LIMIT.
bool EndsWithin(const std::string& pid, std::chrono::milliseconds limit)
{
    // The state is read before the clock is looked at, so even a limit of zero gets one look at
    // the process, and a process that ends during the last sleep is still seen as ended.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const fs::path status = fs::path("/proc") / pid / "status";
        bool ended = !fs::exists(status);
        if (!ended) {
            for (const std::string& line : FileLines(status))
                if (line.rfind("State:", 0) == 0) ended = line.find('Z') != std::string::npos;
        }
        if (ended) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QThread::msleep(20);
    }
}

// One attachment as a test describes it. An empty shownAs becomes a null lpszFileName in the
// record, which leaves the name to be taken from path. Position is an index into the note;
// 0xFFFFFFFF, or another value past its end, puts the file after the text.
struct File {
    std::string path;
    std::optional<std::string> shownAs;
    ULONG position;
};

// What Send turns into a MapiMessage. The defaults let a test name just the fields it is about.
// Each recipient is a pair of recipient class and text as typed, and the text is handed over
// untrimmed.
struct Mail {
    std::vector<std::pair<ULONG, std::string>> recipients;
    std::string subject = "QuorVel 1.0.0.1";
    std::string note;
    std::vector<File> files;
    std::optional<std::string> originator;
};

std::string Executable()
{
    char path[512] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    return path;
}

// Loads the library afresh for each mail, since whether it can be loaded depends on the settings a
// test has just written. The two early returns mark a missing library and a missing entry point,
// so neither can pass for a result of the send itself.
ULONG Send(const Mail& mail)
{
    HMODULE library = LoadLibraryA("MAPI32.DLL");
    if (!library) return 0xFFFF;
    // GetProcAddress returns a generic function pointer. The step through void (*)() is a common
    // way to convert between function pointer types without GCC's -Wcast-function-type objecting;
    // the call is made through the final type alone.
    auto send = reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void (*)()>(GetProcAddress(library, "MAPISendMail")));
    if (!send) return 0xFFFE;

    std::vector<std::string> texts;  // stable storage for the records' texts
    // The records hold raw pointers into these strings, so the vector must not grow beyond its
    // reserve: a move would leave the pointers of short strings dangling. Room is needed for one
    // text per recipient, up to two per file, and subject, note and originator. Two recipients and
    // one file make 2 + 2 + 3 = 7.
    texts.reserve(mail.recipients.size() + 2 * mail.files.size() + 3);
    auto keep = [&](const std::string& s) { return texts.emplace_back(s).data(); };
    std::vector<MapiRecipDesc> recipients;
    for (const auto& [recipientClass, name] : mail.recipients) {
        MapiRecipDesc r{};
        r.ulRecipClass = recipientClass;
        r.lpszName = keep(name);
        recipients.push_back(r);
    }
    std::vector<MapiFileDesc> files;
    for (const File& f : mail.files) {
        MapiFileDesc d{};
        d.nPosition = f.position;
        d.lpszPathName = keep(f.path);
        d.lpszFileName = f.shownAs ? keep(*f.shownAs) : nullptr;
        files.push_back(d);
    }
    // The originator's record is handed over in any case; without a name in the mail its lpszName
    // stays null. A field added here with a text of its own needs one more place in the reserve
    // above.
    MapiRecipDesc originator{};
    originator.ulRecipClass = MAPI_ORIG;
    if (mail.originator) originator.lpszName = keep(*mail.originator);
    MapiMessage message{};
    message.lpszSubject = keep(mail.subject);
    message.lpszNoteText = keep(mail.note);
    message.lpOriginator = &originator;
    message.nRecipCount = static_cast<ULONG>(recipients.size());
    // data() of an empty vector need not be null, so the null pointer is given explicitly along
    // with the count of 0. The same holds for the files below.
    message.lpRecips = recipients.empty() ? nullptr : recipients.data();
    message.nFileCount = static_cast<ULONG>(files.size());
    message.lpFiles = files.empty() ? nullptr : files.data();
    // The message points into recipients, files, originator and texts, which therefore have to
    // live until the call is back. The library is released after that, not before, because send
    // points into it.
    const ULONG result = send(0, 0, &message, MAPI_LOGON_UI, 0);
    FreeLibrary(library);
    return result;
}

// The header fields that name a sender.
std::vector<std::string> SenderFields(const QJsonObject& mail)
{
    std::vector<std::string> out;
    for (const QJsonValue& f : mail.value("fields").toArray()) {
        // Header field names do not depend on case, so the comparison is made in lower case, while
        // the result keeps the spelling found in the mail: the msmtp test compares it with "From".
        const QString field = f.toString().toLower();
        if (field == "from" || field == "sender" || field == "reply-to") out.push_back(Str(f));
    }
    return out;
}

// Every line of the header (the mail's own, not its parts') is printable
// ASCII and at most limit characters long.
void ExpectShortAsciiHeaderLines(const QJsonObject& mail, size_t limit)
{
    for (const QJsonValue& line : mail.value("header_lines").toArray()) {
        const std::string l = Str(line);
        EXPECT_LE(l.size(), limit) << l;
        // A byte of 0x80 or more fails this whichever way char is signed: 0xC3 is -61 as a signed
        // char, below 0x20, and 195 as an unsigned one, above 0x7E. A tab fails as well, so folded
        // lines have to go on with a blank.
        EXPECT_TRUE(std::all_of(l.begin(), l.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) << l;
    }
}

// Gives each test an application object, whose profile holds the provider's settings, and a folder
// of its own, in which the recording program leaves "mail" and "argv". A test first writes its
// settings, then sends, then looks at these files.
class MailProvider : public ::testing::Test {
protected:
    MailProvider() : m_app("QuorvelMailProviderTest")
    {
        m_app.SetRegistryKey("Merovix");
        // The test's own executable, mailed as the game mails itself, carries
        // its debug information and is larger than a mail usually may be.
        UseSizeLimit(1024);
    }
    // Puts the three entries back so that one test's program and limits do not reach the next. The
    // body runs while m_app still exists, which the writing needs.
    ~MailProvider() override
    {
        m_app.WriteProfileString(platform::mail::kSettingsSection, platform::mail::kProgramEntry, "");
        m_app.WriteProfileInt(platform::mail::kSettingsSection, platform::mail::kTimeLimitEntry, 0);
        m_app.WriteProfileInt(platform::mail::kSettingsSection, platform::mail::kSizeLimitEntry, 0);
    }
    void UseProgram(const fs::path& program)
    {
        m_app.WriteProfileString(platform::mail::kSettingsSection, platform::mail::kProgramEntry, program.c_str());
    }
    void UseTimeLimit(int seconds)
    {
        m_app.WriteProfileInt(platform::mail::kSettingsSection, platform::mail::kTimeLimitEntry, seconds);
    }
    void UseSizeLimit(int megabytes)
    {
        m_app.WriteProfileInt(platform::mail::kSettingsSection, platform::mail::kSizeLimitEntry, megabytes);
    }
    // Tells by the recorded file whether the recording program ran. A file left by an earlier send
    // would answer yes, so tests that send in a loop and expect refusals remove "mail" before each
    // send.
    bool ProgramStarted() const { return fs::exists(m_dir.Path() / "mail"); }
    // Sends through the recording stand-in and reads what it received.
    ULONG SendRecorded(const Mail& mail, QJsonObject* received)
    {
        UseProgram(RecordingSendmail(m_dir.Path()));
        const ULONG result = Send(mail);
        // When nothing was recorded, *received keeps what it had, normally an empty object. That
        // is why a test can tell a send that reported success without a mail from a real one.
        if (fs::exists(m_dir.Path() / "mail")) *received = ReadMail(m_dir.Path() / "mail");
        return result;
    }

    CWinApp m_app;
    TempDir m_dir;
};

// ---------------------------------------------------------------- the mail of the game

TEST_F(MailProvider, TheGamesMailArrivesWithItsTextTheExecutableAndOnlyTheTypedRecipients)
{
    const std::string url = "http://www.merovix.com/en/merovixdownload.html";
    Mail mail;
    mail.recipients = {{MAPI_TO, "anna@example.com"}, {MAPI_TO, " ben@example.org"}};
    mail.note = "ab\n\n" + url + " ";
    // The note ends in a blank kept for the file. With 4 characters before the address, 46 in it
    // and the blank, the size is 51 and the position 50, the index of that last character.
    mail.files = {{Executable(), "QuorVel.exe", static_cast<ULONG>(mail.note.size() - 1)}};
    mail.originator = "quorvel@merovix.example";

    QJsonObject received;
    ASSERT_EQ(SendRecorded(mail, &received), SUCCESS_SUCCESS);
    // Success alone would not show that a program ran; the object is filled just when "mail" was
    // recorded.
    ASSERT_FALSE(received.isEmpty());

    // The command line: no address and no name; the sender is the player,
    // as the mail program knows them.
    EXPECT_EQ(FileLines(m_dir.Path() / "argv"), (std::vector<std::string>{"-t", "-oi"}));
    EXPECT_EQ(SenderFields(received), std::vector<std::string>{});

    EXPECT_EQ(Addresses(received), (std::vector<std::string>{"anna@example.com", "ben@example.org"}));
    EXPECT_EQ(Str(received.value("subject")), "QuorVel 1.0.0.1");
    EXPECT_EQ(Str(received.value("content_type")), "multipart/mixed");
    EXPECT_TRUE(received.value("defects").toArray().isEmpty());

    const QJsonArray parts = received.value("parts").toArray();
    ASSERT_EQ(parts.size(), 2);
    const QJsonObject text = parts[0].toObject();
    EXPECT_EQ(Str(text.value("type")), "text/plain");
    // The blank that stood for the attachment gave its place to it.
    EXPECT_EQ(Str(text.value("text")), "ab\n\n" + url);
    const QJsonObject file = parts[1].toObject();
    EXPECT_EQ(Str(file.value("type")), "application/octet-stream");
    EXPECT_EQ(Str(file.value("disposition")), "attachment");
    EXPECT_EQ(Str(file.value("filename")), "QuorVel.exe");
    // The attachment travels encoded; comparing the decoded bytes with the file shows that nothing
    // was lost, added or converted as text on the way.
    EXPECT_EQ(PartBytes(file), FileBytes(Executable()));

    ExpectShortAsciiHeaderLines(received, 76);
}

// ---------------------------------------------------------------- who the mail is from

TEST_F(MailProvider, TheOriginatorsNameStaysInItsRecord)
{
    // Whatever the name, the mail program gets none and the mail names no
    // sender of its own: a name shown before the player's address, least of
    // all another address, reads as a forged sender.
    const char* const names[] = {
        "quorvel@merovix.example",
        "Merovix <quorvel@merovix.example>",
        "Merovix Games",
        "maker\nBcc: eve@evil.example",
        "Gr\xFC\xDF aus K\xF6ln",  // not UTF-8
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Mail mail;
        mail.recipients = {{MAPI_TO, "anna@example.com"}};
        mail.originator = name;
        QJsonObject received;
        ASSERT_EQ(SendRecorded(mail, &received), SUCCESS_SUCCESS);
        EXPECT_EQ(FileLines(m_dir.Path() / "argv"), (std::vector<std::string>{"-t", "-oi"}));
        EXPECT_EQ(SenderFields(received), std::vector<std::string>{});
        const std::string bytes = FileBytes(m_dir.Path() / "mail");
        // The first letter is left out so that both "merovix" and "Merovix" are found. Neither
        // text searched for here occurs in the recipient, the default subject or the empty note,
        // so a hit would point to the originator's name.
        EXPECT_EQ(bytes.find("erovix"), std::string::npos);
        EXPECT_EQ(bytes.find("eve@"), std::string::npos);
        EXPECT_EQ(Addresses(received), std::vector<std::string>{"anna@example.com"});
    }
}

TEST_F(MailProvider, SubjectsAndTextsArriveUnchanged)
{
    struct Case {
        const char* subject;
        const char* note;
    };
    std::string umlauts;
    // An encoded word in a header may have at most 75 characters, and 150 bytes need 200 in
    // Base64. The subject therefore has to be split over several words, and a split must not fall
    // between the two bytes of one ü.
    for (int i = 0; i < 75; ++i) umlauts += "\xC3\xBC";  // 150 bytes of ü
    // Besides plain text the cases hold what mail handling tends to alter: text that looks like an
    // encoded word, "=" at a line's end, blanks at the edges, "From" at a line's start, lines of
    // dots alone, and the three kinds of line end. Literals such as "\x9F" "e" are split because a
    // hex escape would take the following e as another digit.
    const Case cases[] = {
        {"QuorVel 1.0.0.1", "plain"},
        {"Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xE2\x80\x93 QuorVel", "Gr\xC3\xBC\xC3\x9F" "e\n"},
        {umlauts.c_str(), "\xF0\x9F\x98\x80 four bytes"},
        {"=?UTF-8?B?SGk=?= is text", "=?UTF-8?B?SGk=?= =3D = ends with ="},
        {"   blanks   ", "trailing blanks   \nand tab\t\nFrom here\n.\n.."},
        {"", "line one\r\nline two\rline three"},
        {"x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        Mail mail;
        mail.recipients = {{MAPI_TO, "anna@example.com"}};
        mail.subject = c.subject;
        mail.note = c.note;
        QJsonObject received;
        ASSERT_EQ(SendRecorded(mail, &received), SUCCESS_SUCCESS);
        if (*c.subject) {
            EXPECT_EQ(Str(received.value("subject")), c.subject);
        } else {
            // An empty subject leaves the field out altogether. Qt answers isNull() with true for
            // a JSON null and not for an absent key, so the reader has to report the missing
            // subject as null.
            EXPECT_TRUE(received.value("subject").isNull());
        }
        const QJsonArray parts = received.value("parts").toArray();
        // Without attachments there is exactly one part, also for the empty note in the last case.
        ASSERT_EQ(parts.size(), 1);
        std::string expected = c.note;
        // Pairs of CR and LF lose their CR before lone CRs become LF. The other order would turn
        // "\r\n" into two line ends. "line one\r\nline two\rline three" ends up as three lines
        // parted by single LFs.
        for (size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.erase(at, 1);
        for (char& ch : expected)
            if (ch == '\r') ch = '\n';
        EXPECT_EQ(Str(parts[0].toObject().value("text")), expected);
        EXPECT_TRUE(received.value("defects").toArray().isEmpty());
    }
    // A long line of text stays one line.
    Mail mail;
    mail.recipients = {{MAPI_TO, "anna@example.com"}};
    // These 500 + 1 + 300 + 3 = 804 characters hold an "=" and a long run of blanks, both of which
    // an encoding by quoted-printable has to treat with care, and they must come back without a
    // line end put in.
    mail.note = std::string(500, 'q') + "=" + std::string(300, ' ') + "end";
    QJsonObject received;
    ASSERT_EQ(SendRecorded(mail, &received), SUCCESS_SUCCESS);
    EXPECT_EQ(Str(received.value("parts").toArray()[0].toObject().value("text")), mail.note);
    // 998 characters, not counting the line end, is the most a line of a mail may have by the
    // Internet message format. Here the raw file is checked, before any decoding.
    for (const std::string& line : FileLines(m_dir.Path() / "mail")) EXPECT_LE(line.size(), 998u);
}

TEST_F(MailProvider, AttachmentsTakeTheCharactersAtTheirPositionsOrFollowTheText)
{
    const fs::path one = m_dir.Path() / "one.bin";
    const fs::path two = m_dir.Path() / "two.bin";
    // The length is given because the text starts with a zero byte; without it the string would be
    // empty. The seven bytes are 00, 01, FF, a blank and "one". The temporary stream closes at the
    // end of the statement, so the file is complete before it is mailed.
    std::ofstream(one, std::ios::binary) << std::string("\x00\x01\xFF one", 7);
    std::ofstream(two, std::ios::binary) << "two";
    struct Case {
        const char* note;
        ULONG first;
        ULONG second;
        std::vector<std::string> parts;  // "text:..." or the file name
    };
    // In "a b c" the blanks at 1 and 3 are taken. With 3 for one.bin and 1 for two.bin the parts
    // follow the positions, not the list: a, two.bin, b, one.bin, c. In "ab" both files want index
    // 1: the b is taken once and they keep the list's order. Where no text is left between two
    // files, no empty text part appears.
    const Case cases[] = {
        {"hello  ", 5, 6, {"text:hello", "one.bin", "two.bin"}},
        {"  ", 0, 1, {"one.bin", "two.bin"}},
        {"a b c", 1, 3, {"text:a", "one.bin", "text:b", "two.bin", "text:c"}},
        {"a b c", 3, 1, {"text:a", "two.bin", "text:b", "one.bin", "text:c"}},
        {"text", 0xFFFFFFFF, 99, {"text:text", "one.bin", "two.bin"}},
        {"ab", 1, 1, {"text:a", "one.bin", "two.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Mail mail;
        mail.recipients = {{MAPI_TO, "anna@example.com"}};
        mail.note = c.note;
        mail.files = {{one.string(), std::nullopt, c.first}, {two.string(), std::nullopt, c.second}};
        QJsonObject received;
        ASSERT_EQ(SendRecorded(mail, &received), SUCCESS_SUCCESS);
        std::vector<std::string> seen;
        for (const QJsonValue& p : received.value("parts").toArray()) {
            const QJsonObject part = p.toObject();
            // A part with a file name is noted by that name, one without as its text with a
            // prefix, so a single comparison covers the order, the division of the text and the
            // names. With no shownAs the name is the last piece of the path.
            seen.push_back(part.value("filename").isString() ? Str(part.value("filename"))
                                                             : "text:" + Str(part.value("text")));
            if (seen.back() == "one.bin") {
                EXPECT_EQ(PartBytes(part), FileBytes(one));
            }
        }
        EXPECT_EQ(seen, c.parts);
    }
}

TEST_F(MailProvider, AFileNameOutsideAsciiIsKept)
{
    const fs::path file = m_dir.Path() / "data.bin";
    std::ofstream(file) << "data";
    // The name needs two kinds of care at once: a character outside ASCII and quotation marks,
    // which would end a quoted parameter early if they went in as they are.
    const std::string name = "Spa\xC3\x9F \"mit\" Freunden.exe";
    Mail mail;
    mail.recipients = {{MAPI_TO, "anna@example.com"}};
    mail.files = {{file.string(), name, 0xFFFFFFFF}};
    QJsonObject received;
    ASSERT_EQ(SendRecorded(mail, &received), SUCCESS_SUCCESS);
    EXPECT_EQ(Str(received.value("parts").toArray().last().toObject().value("filename")), name);
}

// ---------------------------------------------------------------- what a person may type

TEST_F(MailProvider, OnlyAddressesTypedAsAddressesBecomeRecipients)
{
    // 64 + 1 + 185 + 4 = 254 characters, with the 64 that a mail address allows before the @. The
    // case that puts one more "a" in front has 255 in all and 65 before the @, so it breaks both
    // limits.
    const std::string kLongest = std::string(64, 'a') + "@" + std::string(185, 'b') + ".com";
    struct Case {
        std::vector<std::pair<ULONG, std::string>> recipients;
        ULONG result;
        std::vector<std::string> addresses;  // as the mail program finds them
    };
    // Commas and quotation marks are accepted in the name before a bracketed address. A second
    // address is refused wherever it stands: in a list, a group, a comment or the name. Blanks at
    // the edges are dropped, while a tab, a line end or U+0085 (C2 85) stops the mail. A recipient
    // of class MAPI_ORIG stops it even beside a good one.
    const Case cases[] = {
        {{{MAPI_TO, "anna@example.com"}}, SUCCESS_SUCCESS, {"anna@example.com"}},
        {{{MAPI_TO, "  anna@example.com  "}}, SUCCESS_SUCCESS, {"anna@example.com"}},
        {{{MAPI_TO, "Anna <anna@example.com>"}}, SUCCESS_SUCCESS, {"anna@example.com"}},
        {{{MAPI_TO, "\"Smith, Anna\" <anna@example.com>"}}, SUCCESS_SUCCESS, {"anna@example.com"}},
        {{{MAPI_TO, "Smith, Anna <anna@example.com>"}}, SUCCESS_SUCCESS, {"anna@example.com"}},
        {{{MAPI_TO, "Anna \"the\" Great <anna@example.com>"}}, SUCCESS_SUCCESS, {"anna@example.com"}},
        {{{MAPI_TO, "J\xC3\xB6rg <joerg@example.de>"}}, SUCCESS_SUCCESS, {"joerg@example.de"}},
        {{{MAPI_TO, "a@b.c"}, {MAPI_CC, "c@d.e"}, {MAPI_BCC, "e@f.g"}}, SUCCESS_SUCCESS, {"a@b.c", "c@d.e", "e@f.g"}},
        {{{MAPI_TO, "anna@example.com\nBcc: eve@evil.example"}}, MAPI_E_UNKNOWN_RECIPIENT, {}},
        {{{MAPI_TO, "anna@example.com\r\nBcc: eve@evil.example"}}, MAPI_E_UNKNOWN_RECIPIENT, {}},
        {{{MAPI_TO, "anna@example.com\t"}}, MAPI_E_UNKNOWN_RECIPIENT, {}},
        {{{MAPI_TO, "Anna\xC2\x85 <anna@example.com>"}}, MAPI_E_UNKNOWN_RECIPIENT, {}},
        {{{MAPI_TO, "anna@example.com, eve@evil.example"}}, MAPI_E_UNKNOWN_RECIPIENT, {}},
        {{{MAPI_TO, "anna@example.com eve@evil.example"}}, MAPI_E_UNKNOWN_RECIPIENT, {}},
        {{{MAPI_TO, "anna@example.com;eve@evil.example"}}, MAPI_E_UNKNOWN_RECIPIENT, {}},
        {{{MAPI_TO, "Anna <anna@example.com>, <eve@evil.example>"}}, MAPI_E_UNKNOWN_RECIPIENT, {}},
        {{{MAPI_TO, "\"x\" eve@evil.example <anna@example.com>"}}, MAPI_E_UNKNOWN_RECIPIENT, {}},
        {{{MAPI_TO, "friends: eve@evil.example;"}}, MAPI_E_UNKNOWN_RECIPIENT, {}},
        {{{MAPI_TO, "(eve@evil.example) anna@example.com"}}, MAPI_E_UNKNOWN_RECIPIENT, {}},
        {{{MAPI_TO, "anna"}}, MAPI_E_UNKNOWN_RECIPIENT, {}},
        {{{MAPI_TO, ".@"}}, MAPI_E_UNKNOWN_RECIPIENT, {}},
        {{{MAPI_TO, "-oQ/tmp/x@example.com"}}, SUCCESS_SUCCESS, {"-oQ/tmp/x@example.com"}},
        // The longest address a mail server takes has 254 characters.
        {{{MAPI_TO, kLongest}}, SUCCESS_SUCCESS, {kLongest}},
        {{{MAPI_TO, "Anna <" + kLongest + ">"}}, SUCCESS_SUCCESS, {kLongest}},
        {{{MAPI_TO, "a" + kLongest}}, MAPI_E_UNKNOWN_RECIPIENT, {}},
        {{{MAPI_TO, "anna@example.com"}, {MAPI_ORIG, "eve@evil.example"}}, MAPI_E_BAD_RECIPTYPE, {}},
        {{}, MAPI_E_INVALID_RECIPS, {}},
    };
    for (const Case& c : cases) {
        // front() may not be called on an empty vector, and the last case has no recipients, hence
        // the text in its place.
        SCOPED_TRACE(c.recipients.empty() ? std::string("(none)") : c.recipients.front().second);
        fs::remove(m_dir.Path() / "mail");
        Mail mail;
        mail.recipients = c.recipients;
        QJsonObject received;
        EXPECT_EQ(SendRecorded(mail, &received), c.result);
        if (c.result != SUCCESS_SUCCESS) {
            // The wrong recipient must be found before the mail program is started, since a
            // program already running might send what it has been given. The checks further down
            // need a recorded mail, so refused cases stop here.
            EXPECT_FALSE(fs::exists(m_dir.Path() / "mail")) << "the program was started";
            continue;
        }
        EXPECT_EQ(Addresses(received), c.addresses);
        // The command line never carries one.
        for (const std::string& arg : FileLines(m_dir.Path() / "argv")) EXPECT_EQ(arg.find('@'), std::string::npos);
        // Takes the provider's own fields out of the list of field names; whatever is left came in
        // with the typed text. Repeated fields of these names go too, so an extra address in one
        // of them is caught by the comparison of addresses above. The message is put together just
        // when the check fails, so front() is not called on an empty vector.
        std::vector<std::string> fields;
        for (const QJsonValue& f : received.value("fields").toArray()) fields.push_back(Str(f));
        for (const char* own : {"To", "Cc", "Bcc", "Subject", "MIME-Version", "Content-Type",
                                "Content-Transfer-Encoding"})
            fields.erase(std::remove(fields.begin(), fields.end(), own), fields.end());
        EXPECT_TRUE(fields.empty()) << fields.front();
    }
}

TEST_F(MailProvider, TextsThatCannotGoIntoTheMailStopIt)
{
    // Control characters could end a header field; bytes that are not
    // UTF-8 are no text of this system, and any character set named for
    // them would be a guess.
    const fs::path file = m_dir.Path() / "data.bin";
    std::ofstream(file) << "data";
    // Each case names just what differs from a mail that would go out, so a refusal can be put
    // down to that one field. Designated initializers have to follow the order of the members,
    // which matters when a member is added.
    struct Case {
        const char* what;
        std::string subject = "Hi";
        std::string note = "text";
        std::string recipient = "anna@example.com";
        std::optional<std::string> fileName = std::nullopt;
        ULONG result = MAPI_E_FAILURE;
    };
    // The byte sequences lie at the borders of UTF-8. C0 AF and E0 80 AF are both longer spellings
    // of 2F, ED A0 80 would be U+D800 and F4 90 80 80 would be U+110000. The two that pass are
    // their neighbours: F4 8F BF BF is U+10FFFF and ED 9F BF is U+D7FF.
    const Case cases[] = {
        {.what = "subject with a line feed", .subject = "Hi\nBcc: eve@evil.example"},
        {.what = "subject with a carriage return", .subject = "Hi\rBcc: eve@evil.example"},
        {.what = "subject with an escape", .subject = "Hi\x1B[31m"},
        {.what = "subject with a delete", .subject = "Hi\x7F"},
        {.what = "file name with a line feed", .fileName = "a\nContent-Type: text/html"},
        {.what = "subject in Latin-1", .subject = "Gr\xFC\xDF" "e"},
        {.what = "subject with a lone continuation byte", .subject = "a\x80" "b"},
        {.what = "subject ending inside a character", .subject = "ab\xC3"},
        {.what = "subject with an overlong slash", .subject = "\xC0\xAF"},
        {.what = "subject with a three-byte overlong", .subject = "\xE0\x80\xAF"},
        {.what = "subject with a surrogate", .subject = "\xED\xA0\x80"},
        {.what = "subject beyond U+10FFFF", .subject = "\xF4\x90\x80\x80"},
        {.what = "subject with a five-byte lead", .subject = "\xF8\x88\x80\x80\x80"},
        {.what = "text in Latin-1", .note = "Viel Spa\xDF"},
        {.what = "file name in Latin-1", .fileName = "Spa\xDF.exe"},
        {.what = "recipient's name in Latin-1", .recipient = "J\xF6rg <joerg@example.de>",
         .result = MAPI_E_UNKNOWN_RECIPIENT},
        {.what = "the last character there is", .subject = "\xF4\x8F\xBF\xBF", .result = SUCCESS_SUCCESS},
        {.what = "the last before the surrogates", .subject = "\xED\x9F\xBF", .result = SUCCESS_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(m_dir.Path() / "mail");
        Mail mail;
        mail.recipients = {{MAPI_TO, c.recipient}};
        mail.subject = c.subject;
        mail.note = c.note;
        // The file itself exists and can be read, so in the cases with a file name it is the name
        // alone that stops the mail. The other cases send no attachment.
        if (c.fileName) mail.files = {{file.string(), *c.fileName, 0xFFFFFFFF}};
        QJsonObject received;
        EXPECT_EQ(SendRecorded(mail, &received), c.result);
        if (c.result == SUCCESS_SUCCESS) {
            EXPECT_EQ(Str(received.value("subject")), c.subject);
        } else {
            // The whole mail is checked before the program starts; a bad text found halfway
            // through the writing would come too late for this.
            EXPECT_FALSE(ProgramStarted());
        }
    }
}

TEST_F(MailProvider, LongFieldsAreFoldedAndReadBackWhole)
{
    auto repeated = [](const std::string& piece, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    const std::string words = repeated("QuorVel ", 20000) + "end";  // 160 kB of short words
    const std::string file = (m_dir.Path() / "data.bin").string();
    std::ofstream(file) << "data";
    struct Case {
        const char* what;
        std::string subject = "QuorVel 1.0.0.1";
        std::string name = "";  // the recipient's display name
        std::string fileName = "QuorVel.exe";
    };
    // The subject with 70 y's tests the first line's edge: "Subject: Hi " has 12 characters, so
    // the word would end at 82, past 76, but fits on a line of its own after one blank. The 5000
    // x's have no blank to fold at and need another form. Runs of blanks must keep their number,
    // and characters of two to four bytes must not be cut between encoded words.
    const Case cases[] = {
        {.what = "plain words", .subject = words},
        {.what = "one long word", .subject = std::string(5000, 'x')},
        {.what = "a word just too long for the first line", .subject = "Hi " + std::string(70, 'y') + " there"},
        {.what = "blanks in runs", .subject = repeated("a  b   ", 300) + "c"},
        {.what = "umlauts", .subject = repeated("Gr\xC3\xBC\xC3\x9F" "e ", 3000) + "!"},
        {.what = "four-byte characters", .subject = repeated("\xF0\x9F\x98\x80", 999)},
        {.what = "three-byte characters", .subject = repeated("\xE2\x82\xAC", 1001)},
        {.what = "a long plain name", .name = repeated("Anna ", 300) + "Smith"},
        {.what = "a long name that needs quotes", .name = repeated("Smith, Anna ", 100) + "(the Great)"},
        {.what = "a long name of one word", .name = std::string(300, 'n')},
        {.what = "a long name outside ASCII", .name = repeated("J\xC3\xB6rg ", 300) + "M\xC3\xBCller"},
        {.what = "a long file name", .fileName = repeated("QuorVel ", 200) + ".exe"},
        {.what = "a long file name with quotes", .fileName = repeated("\"Quor\\Vel\" ", 100) + ".exe"},
        {.what = "a long file name outside ASCII", .fileName = repeated("Spa\xC3\x9F \xF0\x9F\x98\x80 ", 200) + ".exe"},
        {.what = "a long file name of one word", .fileName = std::string(2000, 'f') + ".exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mail mail;
        // A name goes in front of the address in brackets, unquoted, as a person would type it,
        // even when it holds commas or parentheses. With no name the address stands alone, and the
        // name read back is expected to be empty.
        mail.recipients = {{MAPI_TO, c.name.empty() ? "anna@example.com" : c.name + " <anna@example.com>"},
                           {MAPI_CC, "ben@example.org"}};
        mail.subject = c.subject;
        mail.note = "hi ";
        // Position 2 is the blank in "hi ", so the file takes its place and two parts arrive: the
        // text and the attachment.
        mail.files = {{file, c.fileName, 2}};
        QJsonObject received;
        ASSERT_EQ(SendRecorded(mail, &received), SUCCESS_SUCCESS);
        ExpectShortAsciiHeaderLines(received, 76);
        EXPECT_EQ(Str(received.value("subject")), c.subject);
        const QJsonArray recipients = received.value("recipients").toArray();
        ASSERT_EQ(recipients.size(), 2);
        EXPECT_EQ(Str(recipients[0].toObject().value("name")), c.name);
        EXPECT_EQ(Str(recipients[0].toObject().value("address")), "anna@example.com");
        EXPECT_EQ(Str(recipients[1].toObject().value("address")), "ben@example.org");
        const QJsonArray parts = received.value("parts").toArray();
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(Str(parts[1].toObject().value("filename")), c.fileName);
        EXPECT_EQ(PartBytes(parts[1].toObject()), "data");
        EXPECT_TRUE(received.value("defects").toArray().isEmpty());
    }
}

// ---------------------------------------------------------------- attached files

// A writer on a FIFO, which sends a little and goes when it goes or after
// three seconds: a reader that waited on the FIFO would get that and an end.
class FifoWriter {
public:
    // On Linux a FIFO opened with O_RDWR does not wait for a reader, whereas O_WRONLY with
    // O_NONBLOCK fails while there is none. This descriptor also keeps the four bytes in the pipe.
    // O_CLOEXEC keeps it out of the mail program, where an inherited copy would hold back the end
    // of the data after close.
    explicit FifoWriter(const fs::path& fifo) : m_fd(open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd >= 0 && write(m_fd, "fifo", 4) != 4) ADD_FAILURE() << "cannot write to the FIFO";
        // The thread alone closes the descriptor, either when the destructor fulfils the promise
        // or after three seconds. A reader stuck on the FIFO then gets the end of the data, so the
        // test fails on its result and does not hang.
        m_closer = std::thread([fd = m_fd, gone = m_gone.get_future()]() {
            gone.wait_for(std::chrono::seconds(3));
            if (fd >= 0) close(fd);
        });
    }
    ~FifoWriter()
    {
        // Waking the thread spares the rest of the three seconds. The join is required: destroying
        // a std::thread that is still joinable ends the process.
        m_gone.set_value();
        m_closer.join();
    }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

private:
    int m_fd;
    std::promise<void> m_gone;
    std::thread m_closer;
};

TEST_F(MailProvider, OnlyRegularFilesAreAttached)
{
    const fs::path regular = m_dir.Path() / "data.bin";
    std::ofstream(regular) << "data";
    const fs::path fifo = m_dir.Path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(regular, m_dir.Path() / "to-data");
    fs::create_symlink(fifo, m_dir.Path() / "to-fifo");
    fs::create_symlink("/dev/zero", m_dir.Path() / "to-zero");
    fs::create_symlink(m_dir.Path() / "absent", m_dir.Path() / "dangling");
    struct Case {
        fs::path path;
        ULONG result;
    };
    // Links are followed and judged by what they lead to. Something that is there but is no
    // regular file gives the open failure; a path that leads nowhere gives not found, including a
    // dangling link and a path that goes on below a regular file. /dev/zero would never come to an
    // end if it were read.
    const Case cases[] = {
        {regular, SUCCESS_SUCCESS},
        {m_dir.Path() / "to-data", SUCCESS_SUCCESS},
        {fifo, MAPI_E_ATTACHMENT_OPEN_FAILURE},
        {m_dir.Path() / "to-fifo", MAPI_E_ATTACHMENT_OPEN_FAILURE},
        {"/dev/null", MAPI_E_ATTACHMENT_OPEN_FAILURE},
        {"/dev/zero", MAPI_E_ATTACHMENT_OPEN_FAILURE},
        {m_dir.Path() / "to-zero", MAPI_E_ATTACHMENT_OPEN_FAILURE},
        {m_dir.Path(), MAPI_E_ATTACHMENT_OPEN_FAILURE},  // a folder
        {m_dir.Path() / "absent.exe", MAPI_E_ATTACHMENT_NOT_FOUND},
        {m_dir.Path() / "dangling", MAPI_E_ATTACHMENT_NOT_FOUND},
        {regular / "below", MAPI_E_ATTACHMENT_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fs::remove(m_dir.Path() / "mail");
        // A fresh writer for each case, alive during the send, so that opening or reading the FIFO
        // would succeed for a provider that did not check the kind of file first.
        FifoWriter writer(fifo);
        Mail mail;
        mail.recipients = {{MAPI_TO, "anna@example.com"}};
        mail.files = {{c.path.string(), "QuorVel.exe", 0xFFFFFFFF}};
        QJsonObject received;
        EXPECT_EQ(SendRecorded(mail, &received), c.result);
        if (c.result == SUCCESS_SUCCESS) {
            EXPECT_EQ(PartBytes(received.value("parts").toArray().last().toObject()), "data");
        } else {
            EXPECT_FALSE(ProgramStarted());
        }
    }
}

TEST_F(MailProvider, FilesOverTheSizeLimitAreRefusedBeforeTheProgramStarts)
{
    constexpr std::uintmax_t kMegabyte = 1024 * 1024;
    struct Case {
        int setting;  // megabytes; 0 or less: the default of 64
        std::vector<std::uintmax_t> sizes;
        ULONG result;
    };
    // The limit includes its last byte and applies to the sum of the files: two halves of 524288
    // bytes make exactly 1048576 and pass, one byte more is refused. A setting of 0 or -3 falls
    // back to the default, which 4 MB fit and 64 MB and a byte do not.
    const Case cases[] = {
        {1, {kMegabyte}, SUCCESS_SUCCESS},
        {1, {kMegabyte + 1}, MAPI_E_ATTACHMENT_TOO_LARGE},
        {1, {kMegabyte / 2, kMegabyte / 2}, SUCCESS_SUCCESS},
        {1, {kMegabyte / 2, kMegabyte / 2 + 1}, MAPI_E_ATTACHMENT_TOO_LARGE},
        {2, {kMegabyte + 1}, SUCCESS_SUCCESS},
        {0, {64 * kMegabyte + 1}, MAPI_E_ATTACHMENT_TOO_LARGE},
        {-3, {64 * kMegabyte + 1}, MAPI_E_ATTACHMENT_TOO_LARGE},
        {0, {4 * kMegabyte}, SUCCESS_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << " MB, " << c.sizes.size() << " files, the first "
                                        << c.sizes.front());
        UseSizeLimit(c.setting);
        fs::remove(m_dir.Path() / "mail");
        Mail mail;
        mail.recipients = {{MAPI_TO, "anna@example.com"}};
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const fs::path file = m_dir.Path() / ("file" + std::to_string(i));
            // Opening creates the file, or empties one of the same name from an earlier case;
            // resize_file needs it to exist. What it adds reads as zero bytes, which the
            // comparison below relies on.
            std::ofstream(file).close();
            fs::resize_file(file, c.sizes[i]);  // sparse: nothing written
            mail.files.push_back({file.string(), std::nullopt, 0xFFFFFFFF});
        }
        QJsonObject received;
        EXPECT_EQ(SendRecorded(mail, &received), c.result);
        if (c.result == SUCCESS_SUCCESS) {
            const QJsonArray parts = received.value("parts").toArray();
            // The one part more is the text, which comes first even though the note is empty. The
            // files therefore start at index 1.
            ASSERT_EQ(parts.size(), static_cast<qsizetype>(c.sizes.size() + 1));
            for (size_t i = 0; i < c.sizes.size(); ++i)
                EXPECT_EQ(PartBytes(parts[static_cast<qsizetype>(i + 1)].toObject()), std::string(c.sizes[i], '\0'));
        } else {
            EXPECT_FALSE(ProgramStarted());
        }
    }
}

// Bytes this process has read so far.
std::uintmax_t BytesRead()
{
    // rchar counts the bytes that read calls have returned to this process, also when they came
    // from the page cache and not from the disk. Reading a sparse file therefore counts in full.
    // The number starts after the six characters of "rchar:", and stoull skips the blank before
    // it.
    for (const std::string& line : FileLines("/proc/self/io"))
        if (line.rfind("rchar:", 0) == 0) return std::stoull(line.substr(6));
    return 0;
}

TEST_F(MailProvider, AFileIsReadOnlyAsFarAsTheProgramTakesIt)
{
    const fs::path file = m_dir.Path() / "big.bin";
    std::ofstream(file).close();
    // 128 MB is above the default limit of 64 and passes because the fixture sets 1024. The
    // program takes 100000 bytes and leaves. The bound of 16 MB leaves room for reading ahead and
    // buffers, but a provider that loaded the whole file first would exceed it eightfold.
    fs::resize_file(file, 128 * 1024 * 1024);
    const fs::path program = m_dir.Path() / "picky";
    WriteScript(program, "head -c 100000 > /dev/null\nexit 1");
    UseProgram(program);
    Mail mail;
    mail.recipients = {{MAPI_TO, "anna@example.com"}};
    mail.files = {{file.string(), "big.bin", 0xFFFFFFFF}};
    // The counter is taken right before the send because it covers the whole life of the process,
    // including the files that earlier tests have read.
    const std::uintmax_t before = BytesRead();
    EXPECT_EQ(Send(mail), MAPI_E_FAILURE);
    EXPECT_LT(BytesRead() - before, 16u * 1024 * 1024);
}

TEST_F(MailProvider, AFileThatChangesWhileItIsSentStopsTheProgramBeforeItsInputEnds)
{
    // A program that gets the end of its input sends what it has: one that
    // gets a part of a file must be stopped instead.
    const fs::path file = m_dir.Path() / "data.bin";
    const std::string dir = "'" + m_dir.Path().string() + "'";
    // One command adds four bytes to the file, the other cuts it down from 4 MB to 1000. The
    // script runs it before it reads anything, and 4 MB do not fit into a pipe, so the provider is
    // still in the middle of the file when its size changes.
    for (const char* change : {"printf more >> ", "truncate -s 1000 "}) {
        SCOPED_TRACE(change);
        std::ofstream(file).close();
        fs::resize_file(file, 4 * 1024 * 1024);
        fs::remove(m_dir.Path() / "done");
        const fs::path program = m_dir.Path() / "changer";
        // "done" is written after cat has seen the end of its input. If the provider closed the
        // pipe before stopping the script, cat would finish and the file could appear; its absence
        // shows that the order was the right one.
        WriteScript(program, std::string(change) + "'" + file.string() + "'\ncat > /dev/null\necho done > " + dir +
                                 "/done");
        UseProgram(program);
        Mail mail;
        mail.recipients = {{MAPI_TO, "anna@example.com"}};
        mail.files = {{file.string(), "data.bin", 0xFFFFFFFF}};
        EXPECT_EQ(Send(mail), MAPI_E_ATTACHMENT_OPEN_FAILURE);
        EXPECT_FALSE(fs::exists(m_dir.Path() / "done")) << "the program read its input to the end";
    }
}

// ---------------------------------------------------------------- the mail program's end

TEST_F(MailProvider, TheProgramsExitStatusDecides)
{
    struct Case {
        const char* tail;
        ULONG result;
    };
    // Exit statuses other than 0 lead to the same failure, and so does an end by a signal, which
    // leaves no exit status at all.
    const Case cases[] = {
        {"exit 0", SUCCESS_SUCCESS},
        {"exit 1", MAPI_E_FAILURE},
        {"exit 64", MAPI_E_FAILURE},
        {"exit 75", MAPI_E_FAILURE},
        {"kill -9 $$", MAPI_E_FAILURE},
    };
    Mail mail;
    mail.recipients = {{MAPI_TO, "anna@example.com"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        UseProgram(RecordingSendmail(m_dir.Path(), c.tail));
        EXPECT_EQ(Send(mail), c.result);
    }
}

TEST_F(MailProvider, AProgramThatHangsIsStoppedWithItsHelpers)
{
    const std::string dir = "'" + m_dir.Path().string() + "'";
    for (const char* behaviour : {"cat > /dev/null; ", ""}) {  // reads its input first, or never
        SCOPED_TRACE(*behaviour ? "after reading" : "without reading");
        const fs::path program = m_dir.Path() / "hang";
        // The script notes its own process id, starts a helper in the background, notes the
        // helper's id and waits for it. Stopping the script alone would leave the sleep running,
        // so the two ids let the test check both.
        WriteScript(program, std::string(behaviour) + "echo $$ > " + dir + "/pids\nsleep 1000 &\necho $! >> " + dir +
                                 "/pids\nwait");
        UseProgram(program);
        UseTimeLimit(1);
        Mail mail;
        mail.recipients = {{MAPI_TO, "anna@example.com"}};
        // The script that never reads gets an attachment larger than a pipe, so the time limit has
        // to work while the provider is still writing. The one that reads to the end makes it work
        // while the provider waits for the exit.
        if (!*behaviour) mail.files = {{Executable(), "QuorVel.exe", 0xFFFFFFFF}};
        EXPECT_EQ(Send(mail), MAPI_E_FAILURE);
        const std::vector<std::string> pids = FileLines(m_dir.Path() / "pids");
        ASSERT_EQ(pids.size(), 2u);
        for (const std::string& pid : pids) {
            // The helper, a child of the stopped program, is gone or a zombie
            // of init's; either way it no longer runs. A signal takes a moment
            // to end a process on a busy machine.
            EXPECT_TRUE(EndsWithin(pid, std::chrono::seconds(10))) << "process " << pid << " still runs";
        }
        // The next pass must not find these ids: if its script wrote none, the old ones would pass
        // the checks.
        fs::remove(m_dir.Path() / "pids");
    }
}

TEST_F(MailProvider, AProgramThatReadsNothingDoesNotEndTheGame)
{
    for (const char* tail : {"exit 0", "exit 1"}) {
        SCOPED_TRACE(tail);
        const fs::path program = m_dir.Path() / "deaf";
        WriteScript(program, tail);
        UseProgram(program);
        Mail mail;
        mail.recipients = {{MAPI_TO, "anna@example.com"}};
        // Far more than a pipe holds: the program cannot have taken it.
        mail.files = {{Executable(), "QuorVel.exe", 0xFFFFFFFF}};
        // An exit status of 0 does not count as success here, because the program left without
        // taking the whole mail.
        EXPECT_EQ(Send(mail), MAPI_E_FAILURE);
        sigset_t pending;
        sigpending(&pending);
        // Writing to a pipe that nobody reads raises SIGPIPE, which ends a process by default.
        // Getting this far shows that the process lives on; a signal that was blocked and left
        // pending would still strike once it was unblocked, so none may remain.
        EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    }
}

// ---------------------------------------------------------------- a real mail program

int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// Makes a connection and drops it at once, without speaking SMTP. It is used to find out when the
// server has begun to listen, which is later than the start of its process.
bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

TEST_F(MailProvider, MsmtpDeliversTheGamesMailToAnSmtpServer)
{
    const fs::path msmtp = "/usr/bin/msmtp";
    ASSERT_TRUE(fs::exists(msmtp)) << "scripts/setup.sh installs msmtp";
    const fs::path box = m_dir.Path() / "box";
    for (const char* sub : {"tmp", "new", "cur"}) fs::create_directories(box / sub);

    // The sink: aiosmtpd keeps every mail in a maildir, with the envelope
    // recipients in X-RcptTo.
    int port = 0;
    QProcess sink;
    // Up to five tries with a new port each, as a port from FreePort may be gone by the time the
    // sink binds it. port stays 0 until a sink has accepted a connection, which the assertion
    // after the loop relies on.
    for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
        const int candidate = FreePort();
        sink.start(QStringLiteral("/usr/bin/python3"),
                   {"-m", "aiosmtpd", "-n", "-l", QStringLiteral("127.0.0.1:%1").arg(candidate), "-c",
                    "aiosmtpd.handlers.Mailbox", QString::fromStdString(box.string())});
        ASSERT_TRUE(sink.waitForStarted()) << "python3-aiosmtpd is installed by scripts/setup.sh";
        // Gives the server up to 300 times 50 ms, or 15 seconds, to load and listen. A mail sent
        // before that would be refused and look like a fault of the provider.
        for (int i = 0; i < 300 && sink.state() == QProcess::Running && !Accepts(candidate); ++i) QThread::msleep(50);
        if (sink.state() == QProcess::Running && Accepts(candidate)) port = candidate;
    }
    ASSERT_NE(port, 0) << sink.readAllStandardError().toStdString();

    // msmtp's own configuration, in the test's HOME.
    const fs::path config = fs::path(std::getenv("XDG_CONFIG_HOME")) / "msmtp" / "config";
    fs::create_directories(config.parent_path());
    std::ofstream(config) << "account default\nhost 127.0.0.1\nport " << port
                          << "\nfrom player@example.net\ntls off\nauth off\ntimeout 20\n";
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write);
    UseProgram(msmtp);

    Mail mail;
    mail.recipients = {{MAPI_TO, "anna@example.com"}, {MAPI_TO, " ben@example.org"}};
    mail.note = "ab\n\nhttp://www.merovix.com/de/merovixdownload.html ";
    mail.files = {{Executable(), "QuorVel.exe", static_cast<ULONG>(mail.note.size() - 1)}};
    mail.originator = "quorvel@merovix.example";
    EXPECT_EQ(Send(mail), SUCCESS_SUCCESS);

    std::vector<fs::path> delivered;
    for (const auto& entry : fs::directory_iterator(box / "new")) delivered.push_back(entry.path());
    // The box was new, so the one mail is this one. Both recipients share it: the mail goes to the
    // server once, with two envelope recipients, and not once for each.
    ASSERT_EQ(delivered.size(), 1u);
    const QJsonObject received = ReadMail(delivered.front());
    const QJsonArray rcptTo = received.value("rcpt_to").toArray();
    ASSERT_EQ(rcptTo.size(), 1);
    EXPECT_EQ(Str(rcptTo[0]), "anna@example.com, ben@example.org");
    // The sender: the address msmtp sends from, alone.
    const QJsonArray from = received.value("from").toArray();
    ASSERT_EQ(from.size(), 1);
    EXPECT_EQ(Str(from[0].toObject().value("name")), "");
    EXPECT_EQ(Str(from[0].toObject().value("address")), "player@example.net");
    // The recording program showed a mail without a sender field, so the single From found here
    // was added by msmtp from its own configuration. The originator's address given above must not
    // turn up.
    EXPECT_EQ(SenderFields(received), std::vector<std::string>{"From"});
    const QJsonArray lines = received.value("header_lines").toArray();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QJsonValue& l) { return Str(l) == "From: player@example.net"; }));
    EXPECT_EQ(Str(received.value("subject")), "QuorVel 1.0.0.1");
    const QJsonArray parts = received.value("parts").toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(Str(parts[0].toObject().value("text")), "ab\n\nhttp://www.merovix.com/de/merovixdownload.html");
    EXPECT_EQ(Str(parts[1].toObject().value("filename")), "QuorVel.exe");
    EXPECT_EQ(PartBytes(parts[1].toObject()), FileBytes(Executable()));

    // With the server gone msmtp fails, and so does the mail.
    sink.kill();
    // Waiting until the process has ended makes sure that its port is closed; otherwise the second
    // send could still reach a server about to go.
    sink.waitForFinished();
    EXPECT_EQ(Send(mail), MAPI_E_FAILURE);
    // The configuration lies outside the test's temporary folder, so it is not removed with it.
    fs::remove(config);
}

// ---------------------------------------------------------------- is there a mail system

TEST_F(MailProvider, TheLibraryTheSystemEntryAndTheSearchAgreeOnTheProgram)
{
    const fs::path text = m_dir.Path() / "notes.txt";
    std::ofstream(text) << "not a program";
    // Here the recording program is needed for its path alone, as an example of a setting that is
    // accepted. Nothing is sent in this test.
    const fs::path program = RecordingSendmail(m_dir.Path());
    struct Case {
        std::string setting;
        bool present;
    };
    // A setting counts when it is an absolute path to a file that can be executed. The text file
    // exists but lacks the permission, and a folder is not a program even though its permissions
    // allow entering it.
    const Case cases[] = {
        {program.string(), true},
        {(m_dir.Path() / "absent").string(), false},
        {"sendmail", false},  // not an absolute path
        {text.string(), false},
        {m_dir.Path().string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        UseProgram(c.setting);
        HMODULE library = LoadLibraryA("MAPI32.DLL");
        EXPECT_EQ(library != nullptr, c.present);
        if (library) {
            EXPECT_NE(GetProcAddress(library, "MAPISendMail"), nullptr);
            // The library offers the function for byte strings and not the wide one, so a caller
            // that asks for MAPISendMailW gets null and can fall back.
            EXPECT_EQ(GetProcAddress(library, "MAPISendMailW"), nullptr);
            FreeLibrary(library);
        }
        EXPECT_EQ(GetProfileIntA("MAIL", "MAPI", 0), c.present ? 1u : 0u);
        // With a buffer size of 0 SearchPathA writes nothing and returns the size it would need,
        // so a result above 0 means found. The library name, the MAIL entry and the path below
        // must give the same answer, or a caller could offer mail in one place and fail in
        // another.
        EXPECT_EQ(SearchPathA(nullptr, "MAPI32.DLL", nullptr, 0, nullptr, nullptr) > 0, c.present);
        EXPECT_EQ(platform::mail::MailProgramPath(), c.present ? c.setting : std::string());
    }
}

TEST(SearchPath, FindsFilesOnTheGivenPathAndSaysWhatItNeeds)
{
    TempDir dir;
    std::ofstream(dir.Path() / "game.dat") << "x";
    // The folders are separated by semicolons as on Windows. The first does not exist and has to
    // be passed over, not end the search.
    const std::string path = "/nonexistent;" + dir.Path().string();
    const std::string expected = (dir.Path() / "game.dat").string();
    // "game" has no extension, so ".dat" is added before the search. Without a buffer the result
    // is the size needed, which includes the closing zero byte: the length of the path plus 1.
    EXPECT_EQ(SearchPathA(path.c_str(), "game", ".dat", 0, nullptr, nullptr), expected.size() + 1);
    std::vector<char> buffer(expected.size() + 1);
    LPSTR part = nullptr;
    // The name already has an extension, so ".txt" is not added. The buffer is exactly large
    // enough, and now the result is the length without the zero byte, one less than the size asked
    // for above. The last argument receives a pointer to the file name inside the buffer.
    EXPECT_EQ(SearchPathA(path.c_str(), "game.dat", ".txt", static_cast<DWORD>(buffer.size()), buffer.data(), &part),
              expected.size());
    EXPECT_EQ(std::string(buffer.data()), expected);
    EXPECT_STREQ(part, "game.dat");
    // Clearing the error first makes sure that the code read below was set by this search and is
    // not left over from an earlier call.
    SetLastError(0);
    EXPECT_EQ(SearchPathA(path.c_str(), "other.dat", nullptr, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetProfileIntA("MAIL", "Unknown", 7), 7u);
}

}  // namespace
