// What the shell reads of the XDG desktop: the base directories, desktop
// entries by desktop id, the default application of a MIME type (found as
// xdg-mime finds it), and the quoting of desktop-entry command lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::xdg {

// $XDG_DATA_HOME, then $XDG_DATA_DIRS; an unset or empty variable gives its
// default.
std::vector<std::string> DataDirs();
// $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS.
std::vector<std::string> ConfigDirs();

struct DesktopEntry {
    std::string id;    // "vendor-app.desktop" for applications/vendor/app.desktop
    std::string path;  // the file
    std::string name;
    std::string icon;
    std::string exec;  // the Exec value with the string escapes resolved; empty when there is none
};

// The entry of that desktop id in the first applications folder (data
// directories in order) that holds one; an entry marked Hidden counts as
// deleted.
std::optional<DesktopEntry> FindDesktopEntry(const std::string& id);

// The desktop id of the default application of the MIME type, or an empty
// text: the first installed entry of [Default Applications] in the
// mimeapps.list files (desktop-specific ones first, configuration before
// data directories), then defaults.list and mimeinfo.cache.
std::string DefaultApplication(const std::string& mimeType);

// The entry's command line in the shell's form, for the open command of the
// registry: the Exec value parsed into arguments by the desktop-entry
// quoting rules and written back as words that SplitCommandLine reads back
// unchanged. The file or URL field code (%f, %F, %u, %U), an argument of its
// own, becomes the placeholder "%1" (quoted when it was); %i gives the icon
// option, %c and %k the name and the file, "%%" a percent sign; the
// deprecated codes vanish. Nothing when the value does not parse, names no
// program, has a field code inside quotes, glued to other text (the address,
// the icon) or unknown, has more than one address, or reads "%1" elsewhere:
// then the address could not be handed over as one word of its own.
std::optional<std::string> ShellCommandOf(const DesktopEntry& entry);

// Splits a command line into words by the desktop-entry quoting rules: blanks
// (spaces, tabs, line breaks) separate words; double quotes group, and inside
// them a backslash escapes ", `, $ and \ (elsewhere a backslash is an
// ordinary character). An unterminated quote runs to the end of the line.
std::vector<std::string> SplitCommandLine(const std::string& line);
// The word quoted so that SplitCommandLine gives it back.
std::string QuoteWord(const std::string& word);

}  // namespace platform::xdg
