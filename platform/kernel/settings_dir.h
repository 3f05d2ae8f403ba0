// Internal: where a profile file lives, and making its directory.
#pragma once

#include <optional>
#include <string>

namespace win16::settings {

// The directory for profile files named without a directory:
// $MARVISTO_WINDIR, else $XDG_CONFIG_HOME/marvisto, else $HOME/.config/marvisto
// (the home directory from the user database when HOME is unset). Empty
// variables count as unset. Nothing when no home directory can be found.
std::optional<std::string> SettingsDirectory();

struct ProfilePath {
  std::string directory;  // the folder that holds the file
  std::string base;       // the file's own name
  std::string full;       // directory + "/" + base
  bool inSettings;        // named bare, so it lives in the settings directory
};

// A bare name ("control.ini") is placed in the settings directory; a name with
// a '/' is taken as it is. Nothing for an empty name, a name ending in '/', or
// no settings directory.
std::optional<ProfilePath> ResolveProfilePath(const char* name);

// Creates `dir` and its missing parents with mode 0700; true when it is a
// directory afterwards.
bool MakeDirectories(const std::string& dir);

}  // namespace win16::settings
