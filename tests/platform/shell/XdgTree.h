// A desktop of the test's own for the shell: HOME and the XDG folders in a
// temporary directory, desktop entries and mimeapps.list files written by the test,
// and browser stand-ins that record the arguments they were started with.
// xdg-open uses desktop entries only when DISPLAY is set; it only looks at
// whether the variable is there, so a display that does not exist serves.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace xdgtest {

namespace fs = std::filesystem;

class XdgTree {
public:
    XdgTree()
    {
        std::string pattern = (fs::temp_directory_path() / "quorvel-shell-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary directory";
        root = pattern;
        for (const char* sub : {"home", "data/applications", "config", "sysdata/applications", "sysconfig", "bin", "odd bin"})
            fs::create_directories(root / sub);
        Set("HOME", root / "home");
        Set("XDG_DATA_HOME", root / "data");
        Set("XDG_CONFIG_HOME", root / "config");
        Set("XDG_DATA_DIRS", root / "sysdata");
        Set("XDG_CONFIG_DIRS", root / "sysconfig");
        Set("DISPLAY", ":97");
        Set("XDG_CURRENT_DESKTOP", "X-Generic");
        // xdg-open's last resort: a list of well-known browsers, replaced by
        // one that does not exist.
        Set("BROWSER", root / "bin" / "no-such-browser");
        for (const char* name : {"WAYLAND_DISPLAY", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION",
                                 "XDG_MENU_PREFIX"})
            Unset(name);
    }
    ~XdgTree()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    XdgTree(const XdgTree&) = delete;
    XdgTree& operator=(const XdgTree&) = delete;

    void Set(const std::string& name, const fs::path& value)
    {
        Save(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name)
    {
        Save(name);
        unsetenv(name.c_str());
    }

    // A program that writes its arguments, each ended by a NUL byte, to
    // <path>.args (the file appears whole). In a folder whose name holds a
    // blank when asked, so that a command line must quote it (xdg-open
    // cannot run such a program; the layer's WinExec can).
    fs::path Browser(const std::string& name = "browser", bool blankInPath = false)
    {
        const fs::path path = root / (blankInPath ? "odd bin" : "bin") / name;
        Write(path,
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.args.part\"\n"
              "mv \"$0.args.part\" \"$0.args\"\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    // The arguments a browser stand-in was started with, once it has run.
    static std::optional<std::vector<std::string>> ArgsOf(const fs::path& browser, int waitMs = 10000)
    {
        const fs::path file = browser.string() + ".args";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (!fs::exists(file)) {
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(in, arg, '\0')) args.push_back(arg);
        return args;
    }
    static bool Started(const fs::path& browser) { return fs::exists(browser.string() + ".args"); }
    static void Forget(const fs::path& browser) { fs::remove(browser.string() + ".args"); }

    // A desktop entry in the user's applications folder (or under dir).
    fs::path Entry(const std::string& relative, const std::string& exec, const std::string& extra = "",
                   const fs::path& dir = fs::path())
    {
        const fs::path path = (dir.empty() ? root / "data/applications" : dir) / relative;
        fs::create_directories(path.parent_path());
        Write(path, "[Desktop Entry]\nType=Application\nName=Test Browser\n" + extra + "Exec=" + exec + "\n");
        return path;
    }

    // A mimeapps.list: [Default Applications] with type=ids lines.
    void MimeApps(const fs::path& file, const std::map<std::string, std::string>& defaults)
    {
        std::string text = "[Added Associations]\n[Default Applications]\n";
        for (const auto& [type, ids] : defaults) text += type + "=" + ids + "\n";
        fs::create_directories(file.parent_path());
        Write(file, text);
    }
    // The user's choice of the web browser: web pages and http(s) URLs.
    void DefaultBrowser(const std::string& id)
    {
        MimeApps(root / "config/mimeapps.list",
                 {{"text/html", id}, {"x-scheme-handler/http", id}, {"x-scheme-handler/https", id}});
    }

    static void Write(const fs::path& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // A word of a desktop-entry command line.
    static std::string Quoted(const fs::path& path) { return std::string(1, '"').append(path.string()).append(1, '"'); }

    fs::path root;

private:
    void Save(const std::string& name)
    {
        for (const auto& s : saved)
            if (s.first == name) return;
        const char* value = std::getenv(name.c_str());
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// A URL full of what a shell would act on.
inline const char* UnsafeUrl()
{
    return "http://example.com/a?b=1&c=$(touch${IFS}pwned);d|e'f>g*h`id`\\k~#l";
}

}  // namespace xdgtest
