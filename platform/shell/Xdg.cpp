/*
 * Finds the default application for a MIME type and turns its desktop entry into a command line.
 * DefaultApplication walks the association lists from the user's folders to the system's and
 * returns the first id for which FindDesktopEntry finds an entry. ShellCommandOf parses that
 * entry's Exec value, resolves the field codes and writes the words so that SplitCommandLine reads
 * the same words back, with "%1" in place of the file or URL. Nothing is cached: each call reads
 * the environment and the files again. A file or value that cannot be used gives an empty result,
 * not an exception of its own.
 */
#include "platform/shell/Xdg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace platform::xdg {
namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one look alike to the callers, which then use their fallback for
// both.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Empty parts are dropped: "a;;b;" gives "a" and "b". When no separator is left, end is clamped to
// the size of the text, and start then passes it and ends the loop.
std::vector<std::string> SplitList(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(separator, start), text.size());
        std::string part = text.substr(start, end - start);
        if (!part.empty()) parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The fallback is appended to HOME and so begins with a slash.
std::string HomeBased(const char* variable, const char* fallback)
{
    std::string dir = Env(variable);
    if (dir.empty()) dir = Env("HOME") + fallback;
    return dir;
}

// A carriage return is cut at the end only, which lets files with CRLF line ends be read.
std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
    return text.substr(begin, end - begin);
}

// The string escapes of desktop-entry values.
std::string Unescape(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and stays as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        // An unknown escape keeps its backslash, since Exec values have a second level of quoting:
        // \" passes through unchanged for ExecArguments to resolve, and \\$ becomes \$.
        default:
            out += '\\';
            out += value[i];
            break;
        }
    }
    return out;
}

// Association lists and desktop entries are a few kilobytes; a bigger file
// is no such file.
constexpr off_t kMaxFileBytes = 4 * 1024 * 1024;

// The whole text of a regular file. Anything else (a FIFO would block the
// open until someone writes to it, a device may never end) counts as absent,
// and the open itself does not wait.
std::optional<std::string> ReadRegularFile(const fs::path& file)
{
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    // The type is checked on the open descriptor, so it holds for the very file that is read.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxFileBytes) {
        text.emplace();
        char buffer[8192];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof(buffer));
            if (got > 0) {
                text->append(buffer, static_cast<size_t>(got));
                // The size is checked again while reading, because a file can grow after fstat or
                // report a smaller size than it yields.
                if (static_cast<off_t>(text->size()) > kMaxFileBytes) break;
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
        if (static_cast<off_t>(text->size()) > kMaxFileBytes) text.reset();
    }
    close(fd);
    return text;
}

// The value of key in group of an INI-style file (the desktop-entry format):
// the first occurrence, without locale variants.
std::optional<std::string> ReadValue(const fs::path& file, const std::string& group, const std::string& key)
{
    const std::optional<std::string> text = ReadRegularFile(file);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        if (trimmed[0] == '[') {
            // The whole header has to match. Any other header ends the group, and a repeated one
            // resumes it.
            inGroup = trimmed == "[" + group + "]";
            continue;
        }
        if (!inGroup) continue;
        const size_t equals = trimmed.find('=');
        if (equals == std::string::npos) continue;
        // A localised key such as "Name[de]" differs from "Name" and is passed over. The value is
        // returned without resolving string escapes.
        if (Trim(trimmed.substr(0, equals)) == key) return Trim(trimmed.substr(equals + 1));
    }
    return std::nullopt;
}

// Reads the fields that ShellCommandOf needs. For each of them the first value that is not empty
// wins; without a [Desktop Entry] group the file is no entry.
std::optional<DesktopEntry> ReadEntry(const std::string& id, const fs::path& file)
{
    const std::optional<std::string> text = ReadRegularFile(file);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    DesktopEntry entry;
    entry.id = id;
    entry.path = file.string();
    bool inGroup = false;
    bool sawGroup = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        if (trimmed[0] == '[') {
            inGroup = trimmed == "[Desktop Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const size_t equals = trimmed.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = Trim(trimmed.substr(0, equals));
        const std::string value = Unescape(Trim(trimmed.substr(equals + 1)));
        // A hidden entry counts as deleted. As FindDesktopEntry stops at the first file with the
        // id, a hidden one in the user's folder also masks the system's entry of that id.
        if (key == "Hidden" && value == "true") return std::nullopt;
        if (key == "Name" && entry.name.empty()) entry.name = value;
        else if (key == "Icon" && entry.icon.empty()) entry.icon = value;
        else if (key == "Exec" && entry.exec.empty()) entry.exec = value;
    }
    if (!sawGroup) return std::nullopt;
    return entry;
}

// The desktop id of a file below an applications folder: its relative path
// with the folder separators turned into dashes.
std::string IdOf(const fs::path& relative)
{
    std::string id = relative.generic_string();
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

// Lower case, as the names of the desktop-specific lists are; the order is kept, because it is the
// order of preference.
std::vector<std::string> Desktops()
{
    std::vector<std::string> desktops;
    for (const std::string& d : SplitList(Env("XDG_CURRENT_DESKTOP"), ':')) desktops.push_back(Lower(d));
    return desktops;
}

}  // namespace

// The user's folder comes first, so its entries take precedence over those of the system.
std::vector<std::string> DataDirs()
{
    std::vector<std::string> dirs{HomeBased("XDG_DATA_HOME", "/.local/share")};
    std::string system = Env("XDG_DATA_DIRS");
    if (system.empty()) system = "/usr/local/share/:/usr/share/";
    for (const std::string& d : SplitList(system, ':')) dirs.push_back(d);
    return dirs;
}

std::vector<std::string> ConfigDirs()
{
    std::vector<std::string> dirs{HomeBased("XDG_CONFIG_HOME", "/.config")};
    std::string system = Env("XDG_CONFIG_DIRS");
    if (system.empty()) system = "/etc/xdg";
    for (const std::string& d : SplitList(system, ':')) dirs.push_back(d);
    return dirs;
}

std::optional<DesktopEntry> FindDesktopEntry(const std::string& id)
{
    // An id is a name, not a path: a slash could lead out of the applications folder.
    if (id.empty() || id.find('/') != std::string::npos) return std::nullopt;
    for (const std::string& dir : DataDirs()) {
        const fs::path root = fs::path(dir) / "applications";
        std::error_code error;
        // The plain file first; then the folders, where a dash of the id may
        // stand for a separator.
        const fs::path direct = root / id;
        // The search ends here even if ReadEntry rejects the file, so later folders are not asked
        // for the same id.
        if (fs::is_regular_file(direct, error)) return ReadEntry(id, direct);
        if (!fs::is_directory(root, error)) continue;
        // Finds kde/viewer.desktop for the id "kde-viewer.desktop". An error ends the walk of this
        // folder only, and the next data folder is still searched.
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            if (!it->is_regular_file(error)) continue;
            if (IdOf(fs::relative(it->path(), root, error)) == id) return ReadEntry(id, it->path());
        }
    }
    return std::nullopt;
}

// Gives the id of the first listed application whose entry exists, or an empty string. The
// mimeapps.list files come first, those of the configuration folders before those of the data
// folders; the older defaults.list and the MIME cache are asked only when these yield nothing.
std::string DefaultApplication(const std::string& mimeType)
{
    std::vector<fs::path> lists;
    std::vector<std::string> folders = ConfigDirs();
    for (const std::string& dir : DataDirs()) folders.push_back((fs::path(dir) / "applications").string());
    const std::vector<std::string> desktops = Desktops();
    for (const std::string& folder : folders) {
        // In each folder the desktop's own lists precede the general one: for "X:GNOME" these are
        // x-mimeapps.list, gnome-mimeapps.list and then mimeapps.list.
        for (const std::string& desktop : desktops) lists.push_back(fs::path(folder) / (desktop + "-mimeapps.list"));
        lists.push_back(fs::path(folder) / "mimeapps.list");
    }
    for (const fs::path& list : lists) {
        const std::optional<std::string> value = ReadValue(list, "Default Applications", mimeType);
        if (!value) continue;
        // An id without an entry, for instance of an application since removed, is skipped. If
        // none in this list is left, the search goes on with the next file.
        for (const std::string& id : SplitList(*value, ';'))
            if (FindDesktopEntry(id)) return id;
    }
    for (const std::string& dir : DataDirs()) {
        const fs::path folder = fs::path(dir) / "applications";
        // Within a folder the chosen defaults go before the cache, which merely lists applications
        // that declare the type.
        for (const auto& [name, group] : {std::pair<const char*, const char*>{"defaults.list", "Default Applications"},
                                          {"mimeinfo.cache", "MIME Cache"}}) {
            const std::optional<std::string> value = ReadValue(folder / name, group, mimeType);
            if (!value) continue;
            for (const std::string& id : SplitList(*value, ';'))
                if (FindDesktopEntry(id)) return id;
        }
    }
    return std::string();
}

namespace {

// The same blanks that SplitCommandLine splits at. The two must agree, or Word would leave a text
// unquoted that is later split.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Whether the argument was quoted has to be kept, because field codes other than a lone address
// are refused inside quotes.
struct ExecArgument {
    std::string text;
    bool quoted;
};

// The arguments of an Exec value (its string escapes already resolved):
// blanks separate them; an argument is quoted in whole or not at all, and
// inside the quotes a backslash escapes ", `, $ and \ and nothing else.
// Nothing for a value that does not follow these rules.
std::optional<std::vector<ExecArgument>> ExecArguments(const std::string& exec)
{
    std::vector<ExecArgument> arguments;
    size_t i = 0;
    for (;;) {
        while (i < exec.size() && IsBlank(exec[i])) ++i;
        // An empty or blank value gives an empty list, not a failure; ShellCommandOf refuses both.
        if (i == exec.size()) return arguments;
        ExecArgument argument{std::string(), exec[i] == '"'};
        if (argument.quoted) {
            for (++i;; ++i) {
                if (i == exec.size()) return std::nullopt;  // never closed
                const char c = exec[i];
                if (c == '"') break;
                if (c == '\\') {
                    if (i + 1 == exec.size() || std::string("\"`$\\").find(exec[i + 1]) == std::string::npos)
                        return std::nullopt;
                    argument.text += exec[++i];
                } else {
                    argument.text += c;
                }
            }
            ++i;
            // The closing quote must end the argument: "a"b is refused here, and a"b in the
            // unquoted branch below.
            if (i < exec.size() && !IsBlank(exec[i])) return std::nullopt;  // quotes around part of it
        } else {
            for (; i < exec.size() && !IsBlank(exec[i]); ++i) {
                if (exec[i] == '"') return std::nullopt;
                argument.text += exec[i];
            }
        }
        arguments.push_back(std::move(argument));
    }
}

// How a word stands on a command line that SplitCommandLine reads back.
std::string Word(const std::string& text)
{
    // An empty text needs quotes too, or the word would vanish from the line. A backslash does
    // not, since SplitCommandLine takes it literally outside quotes.
    const bool plain = !text.empty() && std::none_of(text.begin(), text.end(), [](char c) { return IsBlank(c) || c == '"'; });
    return plain ? text : QuoteWord(text);
}

bool IsAddressCode(char code)
{
    return code == 'f' || code == 'F' || code == 'u' || code == 'U';
}

}  // namespace

// Builds the line word by word: viewer --title %c %U with the name My Viewer becomes viewer
// --title "My Viewer" %1. Nothing is returned when the Exec value breaks the quoting rules, holds
// an unknown field code, or would leave it unclear where the address goes. An entry without an
// address code still gives a command, just without "%1".
std::optional<std::string> ShellCommandOf(const DesktopEntry& entry)
{
    const std::optional<std::vector<ExecArgument>> arguments = ExecArguments(entry.exec);
    if (!arguments || arguments->empty()) return std::nullopt;
    std::vector<std::string> words;
    bool placeholder = false;
    for (const ExecArgument& argument : *arguments) {
        const std::string& text = argument.text;
        // The address as an argument of its own, quoted or not: the
        // placeholder.
        if (text.size() == 2 && text[0] == '%' && IsAddressCode(text[1])) {
            if (placeholder || words.empty()) return std::nullopt;  // a second one, or the program
            placeholder = true;
            // Added as it stands, since Word would escape the quotes and make them part of the
            // argument.
            words.push_back(argument.quoted ? "\"%1\"" : "%1");
            continue;
        }
        // The icon becomes two words, --icon and its name, or none when the entry has no icon.
        if (text == "%i" && !argument.quoted) {
            if (!entry.icon.empty()) {
                if (entry.icon.find("%1") != std::string::npos) return std::nullopt;
                words.push_back("--icon");
                words.push_back(Word(entry.icon));
            }
            continue;
        }
        std::string out;
        bool removed = false;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '%') {
                out += text[i];
                continue;
            }
            // A percent sign at the end has no code after it, which makes the value invalid.
            if (i + 1 == text.size()) return std::nullopt;
            const char code = text[++i];
            // Handled before the check for quotes, so "%%" gives a percent sign inside them too.
            if (code == '%') {
                out += '%';
                continue;
            }
            // Field codes inside quotes mean nothing defined; the address
            // and the icon only stand alone.
            if (argument.quoted) return std::nullopt;
            switch (code) {
            case 'c': out += entry.name; break;
            case 'k': out += entry.path; break;
            case 'd':
            case 'D':
            case 'n':
            case 'N':
            case 'v':
            case 'm': removed = true; break;  // deprecated: removed
            default: return std::nullopt;    // the address glued to more, the icon so, or no such code
            }
        }
        // An argument made up of removed codes disappears. One that is empty for another reason,
        // such as "" or %c without a name, stays as an empty word.
        if (out.empty() && removed) continue;
        // Only the placeholder may read "%1", or the cut before it could fall
        // elsewhere.
        if (out.find("%1") != std::string::npos) return std::nullopt;
        if (words.empty() && out.empty()) return std::nullopt;  // no program
        words.push_back(Word(out));
    }
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    return line;
}

// More lenient than ExecArguments and without a failure result: quotes may begin or end within a
// word, so a "b c"d gives "a" and "b cd", and a quote that is never closed runs to the end of the
// line.
std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Before any other character the backslash is an ordinary one and stays in the word.
            if (c == '\\' && i + 1 < line.size() && std::string("\"`$\\").find(line[i + 1]) != std::string::npos)
                word += line[++i];
            else if (c == '"') quoted = false;
            else word += c;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            if (c == '"') quoted = true;
            else word += c;
            // Set by an opening quote as well, so that "" yields an empty word.
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// The counterpart of SplitCommandLine, which reads the result back as the same single word: a$b
// becomes "a\$b". The characters escaped here have to match the ones it unescapes.
std::string QuoteWord(const std::string& word)
{
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace platform::xdg
