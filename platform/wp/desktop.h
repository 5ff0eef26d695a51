// Inside the Workplace: the desktop's XDG data — the data and configuration
// folders, the application entries (.desktop files) and the default
// application of a file type. Thread-safe: plain functions over the files.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pm::wp {

// $XDG_DATA_HOME (else ~/.local/share) then $XDG_DATA_DIRS (else
// /usr/local/share:/usr/share).
std::vector<std::string> DataDirs();

// $XDG_CONFIG_HOME (else ~/.config) then $XDG_CONFIG_DIRS (else /etc/xdg).
std::vector<std::string> ConfigDirs();

// Calls fn with the file and desktop-file id ("org.x.App.desktop") of every
// application entry, an earlier folder's entry hiding a later one's of the
// same id.
void ForEachDesktopEntry(const std::function<void(const std::filesystem::path &, const std::string &)> &fn);

// The keys of an entry's [Desktop Entry] group (unlocalised keys only, as
// written); empty when the file cannot be read.
std::map<std::string, std::string> ReadDesktopEntry(const std::filesystem::path &file);

// The file of an application entry by its desktop-file id; empty when none.
std::filesystem::path FindDesktopEntry(const std::string &id);

// The desktop-file id of the default application for a MIME type, from the
// mimeapps.list files and then the mimeinfo.cache of the data folders;
// empty when none is known.
std::string DefaultApplication(const std::string &mimeType);

// The values of a list key ("a;b;c;"), empty items dropped.
std::vector<std::string> ListValue(const std::string &value);

} // namespace pm::wp
