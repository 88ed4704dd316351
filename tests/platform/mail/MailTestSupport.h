// Helpers for tests of mail: a temporary folder, a stand-in sendmail that
// records its arguments and its input, and the mail it received read back
// by Python's e-mail package (read_mail.py) as JSON.
#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mailtest {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "quorvel-mail-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!m_path.empty()) fs::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

inline std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::vector<std::string> FileLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline void WriteScript(const fs::path& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
}

// A sendmail stand-in in dir: its arguments go to dir/argv, one a line, its
// input to dir/mail; then the shell lines of tail run.
inline fs::path RecordingSendmail(const fs::path& dir, const std::string& tail = "exit 0")
{
    const fs::path script = dir / "sendmail";
    const std::string quoted = "'" + dir.string() + "'";
    WriteScript(script, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + quoted + "/argv\ncat > " + quoted +
                            "/mail\n" + tail);
    return script;
}

// The mail file as read_mail.py sees it; an empty object when it failed.
inline QJsonObject ReadMail(const fs::path& file)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(READ_MAIL_PY), QString::fromStdString(file.string())});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) return QJsonObject();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

inline std::string Str(const QJsonValue& value)
{
    return value.toString().toStdString();
}

inline std::vector<std::string> Addresses(const QJsonObject& mail)
{
    std::vector<std::string> out;
    for (const QJsonValue& r : mail.value("recipients").toArray()) out.push_back(Str(r.toObject().value("address")));
    return out;
}

inline std::string PartBytes(const QJsonObject& part)
{
    return QByteArray::fromBase64(part.value("base64").toString().toLatin1()).toStdString();
}

}  // namespace mailtest
