// The mail provider behind "MAPI32.DLL", reached the way the game reaches
// it (LoadLibraryA, GetProcAddress), against stand-in mail programs of the
// test's own; what they receive is read back by Python's e-mail package.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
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

struct File {
    std::string path;
    std::optional<std::string> shownAs;
    ULONG position;
};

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

ULONG Send(const Mail& mail)
{
    HMODULE library = LoadLibraryA("MAPI32.DLL");
    if (!library) return 0xFFFF;
    auto send = reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void (*)()>(GetProcAddress(library, "MAPISendMail")));
    if (!send) return 0xFFFE;

    std::vector<std::string> texts;  // stable storage for the records' texts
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
    MapiRecipDesc originator{};
    originator.ulRecipClass = MAPI_ORIG;
    if (mail.originator) originator.lpszName = keep(*mail.originator);
    MapiMessage message{};
    message.lpszSubject = keep(mail.subject);
    message.lpszNoteText = keep(mail.note);
    message.lpOriginator = &originator;
    message.nRecipCount = static_cast<ULONG>(recipients.size());
    message.lpRecips = recipients.empty() ? nullptr : recipients.data();
    message.nFileCount = static_cast<ULONG>(files.size());
    message.lpFiles = files.empty() ? nullptr : files.data();
    const ULONG result = send(0, 0, &message, MAPI_LOGON_UI, 0);
    FreeLibrary(library);
    return result;
}

class MailProvider : public ::testing::Test {
protected:
    MailProvider() : m_app("QuorvelMailProviderTest") { m_app.SetRegistryKey("Merovix"); }
    ~MailProvider() override
    {
        m_app.WriteProfileString(platform::mail::kSettingsSection, platform::mail::kProgramEntry, "");
        m_app.WriteProfileInt(platform::mail::kSettingsSection, platform::mail::kTimeLimitEntry, 0);
    }
    void UseProgram(const fs::path& program)
    {
        m_app.WriteProfileString(platform::mail::kSettingsSection, platform::mail::kProgramEntry, program.c_str());
    }
    void UseTimeLimit(int seconds)
    {
        m_app.WriteProfileInt(platform::mail::kSettingsSection, platform::mail::kTimeLimitEntry, seconds);
    }
    // Sends through the recording stand-in and reads what it received.
    ULONG SendRecorded(const Mail& mail, QJsonObject* received)
    {
        UseProgram(RecordingSendmail(m_dir.Path()));
        const ULONG result = Send(mail);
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
    mail.files = {{Executable(), "QuorVel.exe", static_cast<ULONG>(mail.note.size() - 1)}};
    mail.originator = "quorvel@merovix.example";

    QJsonObject received;
    ASSERT_EQ(SendRecorded(mail, &received), SUCCESS_SUCCESS);
    ASSERT_FALSE(received.isEmpty());

    // The command line: no address, the sender's name as encoded words.
    const std::vector<std::string> argv = FileLines(m_dir.Path() / "argv");
    ASSERT_EQ(argv.size(), 3u);
    EXPECT_EQ(argv[0], "-t");
    EXPECT_EQ(argv[1], "-oi");
    EXPECT_EQ(argv[2].substr(0, 2), "-F");
    EXPECT_EQ(argv[2].find('@'), std::string::npos);
    const fs::path nameFile = m_dir.Path() / "name";
    std::ofstream(nameFile) << "Subject: " << argv[2].substr(2) << "\n\n";
    EXPECT_EQ(Str(ReadMail(nameFile).value("subject")), "quorvel@merovix.example");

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
    EXPECT_EQ(PartBytes(file), FileBytes(Executable()));

    for (const QJsonValue& line : received.value("header_lines").toArray()) {
        const std::string l = Str(line);
        EXPECT_LE(l.size(), 998u) << l;
        EXPECT_TRUE(std::all_of(l.begin(), l.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) << l;
    }
}

TEST_F(MailProvider, SubjectsAndTextsArriveUnchanged)
{
    struct Case {
        const char* subject;
        const char* note;
    };
    std::string umlauts;
    for (int i = 0; i < 75; ++i) umlauts += "\xC3\xBC";  // 150 bytes of ü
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
            EXPECT_TRUE(received.value("subject").isNull());
        }
        const QJsonArray parts = received.value("parts").toArray();
        ASSERT_EQ(parts.size(), 1);
        std::string expected = c.note;
        for (size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.erase(at, 1);
        for (char& ch : expected)
            if (ch == '\r') ch = '\n';
        EXPECT_EQ(Str(parts[0].toObject().value("text")), expected);
        EXPECT_TRUE(received.value("defects").toArray().isEmpty());
    }
    // A long line of text stays one line.
    Mail mail;
    mail.recipients = {{MAPI_TO, "anna@example.com"}};
    mail.note = std::string(500, 'q') + "=" + std::string(300, ' ') + "end";
    QJsonObject received;
    ASSERT_EQ(SendRecorded(mail, &received), SUCCESS_SUCCESS);
    EXPECT_EQ(Str(received.value("parts").toArray()[0].toObject().value("text")), mail.note);
    for (const std::string& line : FileLines(m_dir.Path() / "mail")) EXPECT_LE(line.size(), 998u);
}

TEST_F(MailProvider, AttachmentsTakeTheCharactersAtTheirPositionsOrFollowTheText)
{
    const fs::path one = m_dir.Path() / "one.bin";
    const fs::path two = m_dir.Path() / "two.bin";
    std::ofstream(one, std::ios::binary) << std::string("\x00\x01\xFF one", 7);
    std::ofstream(two, std::ios::binary) << "two";
    struct Case {
        const char* note;
        ULONG first;
        ULONG second;
        std::vector<std::string> parts;  // "text:..." or the file name
    };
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
    struct Case {
        std::vector<std::pair<ULONG, std::string>> recipients;
        ULONG result;
        std::vector<std::string> addresses;  // as the mail program finds them
    };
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
        {{{MAPI_TO, "anna@example.com"}, {MAPI_ORIG, "eve@evil.example"}}, MAPI_E_BAD_RECIPTYPE, {}},
        {{}, MAPI_E_INVALID_RECIPS, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipients.empty() ? std::string("(none)") : c.recipients.front().second);
        fs::remove(m_dir.Path() / "mail");
        Mail mail;
        mail.recipients = c.recipients;
        QJsonObject received;
        EXPECT_EQ(SendRecorded(mail, &received), c.result);
        if (c.result != SUCCESS_SUCCESS) {
            EXPECT_FALSE(fs::exists(m_dir.Path() / "mail")) << "the program was started";
            continue;
        }
        EXPECT_EQ(Addresses(received), c.addresses);
        // The command line never carries one.
        for (const std::string& arg : FileLines(m_dir.Path() / "argv")) EXPECT_EQ(arg.find('@'), std::string::npos);
        std::vector<std::string> fields;
        for (const QJsonValue& f : received.value("fields").toArray()) fields.push_back(Str(f));
        for (const char* own : {"To", "Cc", "Bcc", "Subject", "MIME-Version", "Content-Type",
                                "Content-Transfer-Encoding"})
            fields.erase(std::remove(fields.begin(), fields.end(), own), fields.end());
        EXPECT_TRUE(fields.empty()) << fields.front();
    }
}

TEST_F(MailProvider, ControlCharactersInTheSubjectOrANameStopTheMail)
{
    const fs::path file = m_dir.Path() / "data.bin";
    std::ofstream(file) << "data";
    struct Case {
        const char* what;
        std::string subject;
        std::optional<std::string> originator;
        std::optional<std::string> fileName;
    };
    const Case cases[] = {
        {"subject with a line feed", "Hi\nBcc: eve@evil.example", std::nullopt, std::nullopt},
        {"subject with a carriage return", "Hi\rBcc: eve@evil.example", std::nullopt, std::nullopt},
        {"subject with an escape", "Hi\x1B[31m", std::nullopt, std::nullopt},
        {"subject with a delete", "Hi\x7F", std::nullopt, std::nullopt},
        {"sender with a line feed", "Hi", "maker\nBcc: eve@evil.example", std::nullopt},
        {"file name with a line feed", "Hi", std::nullopt, "a\nContent-Type: text/html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mail mail;
        mail.recipients = {{MAPI_TO, "anna@example.com"}};
        mail.subject = c.subject;
        mail.originator = c.originator;
        if (c.fileName) mail.files = {{file.string(), *c.fileName, 0xFFFFFFFF}};
        QJsonObject received;
        EXPECT_EQ(SendRecorded(mail, &received), MAPI_E_FAILURE);
        EXPECT_FALSE(fs::exists(m_dir.Path() / "mail")) << "the program was started";
    }
}

TEST_F(MailProvider, AMissingAttachmentStopsTheMail)
{
    Mail mail;
    mail.recipients = {{MAPI_TO, "anna@example.com"}};
    mail.files = {{(m_dir.Path() / "absent.exe").string(), "QuorVel.exe", 0xFFFFFFFF}};
    QJsonObject received;
    EXPECT_EQ(SendRecorded(mail, &received), MAPI_E_ATTACHMENT_NOT_FOUND);
    mail.files = {{m_dir.Path().string(), "QuorVel.exe", 0xFFFFFFFF}};  // a folder
    EXPECT_EQ(SendRecorded(mail, &received), MAPI_E_ATTACHMENT_OPEN_FAILURE);
}

// ---------------------------------------------------------------- the mail program's end

TEST_F(MailProvider, TheProgramsExitStatusDecides)
{
    struct Case {
        const char* tail;
        ULONG result;
    };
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
        WriteScript(program, std::string(behaviour) + "echo $$ > " + dir + "/pids\nsleep 1000 &\necho $! >> " + dir +
                                 "/pids\nwait");
        UseProgram(program);
        UseTimeLimit(1);
        Mail mail;
        mail.recipients = {{MAPI_TO, "anna@example.com"}};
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
        EXPECT_EQ(Send(mail), MAPI_E_FAILURE);
        sigset_t pending;
        sigpending(&pending);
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
    for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
        const int candidate = FreePort();
        sink.start(QStringLiteral("/usr/bin/python3"),
                   {"-m", "aiosmtpd", "-n", "-l", QStringLiteral("127.0.0.1:%1").arg(candidate), "-c",
                    "aiosmtpd.handlers.Mailbox", QString::fromStdString(box.string())});
        ASSERT_TRUE(sink.waitForStarted()) << "python3-aiosmtpd is installed by scripts/setup.sh";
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
    ASSERT_EQ(delivered.size(), 1u);
    const QJsonObject received = ReadMail(delivered.front());
    const QJsonArray rcptTo = received.value("rcpt_to").toArray();
    ASSERT_EQ(rcptTo.size(), 1);
    EXPECT_EQ(Str(rcptTo[0]), "anna@example.com, ben@example.org");
    // The sender: the originator's name beside the address msmtp sends from.
    const QJsonArray from = received.value("from").toArray();
    ASSERT_EQ(from.size(), 1);
    EXPECT_EQ(Str(from[0].toObject().value("name")), "quorvel@merovix.example");
    EXPECT_EQ(Str(from[0].toObject().value("address")), "player@example.net");
    EXPECT_EQ(Str(received.value("subject")), "QuorVel 1.0.0.1");
    const QJsonArray parts = received.value("parts").toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(Str(parts[0].toObject().value("text")), "ab\n\nhttp://www.merovix.com/de/merovixdownload.html");
    EXPECT_EQ(Str(parts[1].toObject().value("filename")), "QuorVel.exe");
    EXPECT_EQ(PartBytes(parts[1].toObject()), FileBytes(Executable()));

    // With the server gone msmtp fails, and so does the mail.
    sink.kill();
    sink.waitForFinished();
    EXPECT_EQ(Send(mail), MAPI_E_FAILURE);
    fs::remove(config);
}

// ---------------------------------------------------------------- is there a mail system

TEST_F(MailProvider, TheLibraryTheSystemEntryAndTheSearchAgreeOnTheProgram)
{
    const fs::path text = m_dir.Path() / "notes.txt";
    std::ofstream(text) << "not a program";
    const fs::path program = RecordingSendmail(m_dir.Path());
    struct Case {
        std::string setting;
        bool present;
    };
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
            EXPECT_EQ(GetProcAddress(library, "MAPISendMailW"), nullptr);
            FreeLibrary(library);
        }
        EXPECT_EQ(GetProfileIntA("MAIL", "MAPI", 0), c.present ? 1u : 0u);
        EXPECT_EQ(SearchPathA(nullptr, "MAPI32.DLL", nullptr, 0, nullptr, nullptr) > 0, c.present);
        EXPECT_EQ(platform::mail::MailProgramPath(), c.present ? c.setting : std::string());
    }
}

TEST(SearchPath, FindsFilesOnTheGivenPathAndSaysWhatItNeeds)
{
    TempDir dir;
    std::ofstream(dir.Path() / "game.dat") << "x";
    const std::string path = "/nonexistent;" + dir.Path().string();
    const std::string expected = (dir.Path() / "game.dat").string();
    EXPECT_EQ(SearchPathA(path.c_str(), "game", ".dat", 0, nullptr, nullptr), expected.size() + 1);
    std::vector<char> buffer(expected.size() + 1);
    LPSTR part = nullptr;
    EXPECT_EQ(SearchPathA(path.c_str(), "game.dat", ".txt", static_cast<DWORD>(buffer.size()), buffer.data(), &part),
              expected.size());
    EXPECT_EQ(std::string(buffer.data()), expected);
    EXPECT_STREQ(part, "game.dat");
    SetLastError(0);
    EXPECT_EQ(SearchPathA(path.c_str(), "other.dat", nullptr, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetProfileIntA("MAIL", "Unknown", 7), 7u);
}

}  // namespace
