#pragma once

#include <string>

namespace appkit {

// The user's standard folders, as absolute paths without a trailing "/".
// Documents comes from $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line
// of $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs), else
// ~/Documents, as xdg-user-dir reads them; Caches from
// $XDG_CACHE_HOME or ~/.cache, Config from $XDG_CONFIG_HOME or ~/.config;
// an empty or relative variable counts as unset.
enum class StandardFolder { Documents, Caches, Config };

std::string standardFolder(StandardFolder folder);

// Replaces one folder for the whole process (tests point them at temporary
// folders); an empty path removes the override.
void setStandardFolderOverride(StandardFolder folder, const std::string& path);

// The user's home folder: $HOME, else the password database's entry.
std::string homeFolder();

} // namespace appkit
