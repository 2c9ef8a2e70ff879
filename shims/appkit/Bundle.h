#pragma once

#include <string>

namespace appkit {

// The application bundle: its resources are the folder named by
// $MORVANE_SCOUT_RESOURCES or, without it, bundleResourceRootFor the
// executable's folder. Paths are absolute, without a trailing "/".
std::string bundleResourceRoot();

// The resources of a program in programFolder: the "res" folder beside it
// (a build tree), else the installed data folder relative to it
// (PREFIX/bin/../share/morvane-scout), else "res" beside it again, so that a
// missing folder is named where a build tree keeps it.
std::string bundleResourceRootFor(const std::string& programFolder);

// Every place the resource folder is looked for, to name them when it is
// missing: the folder $MORVANE_SCOUT_RESOURCES names (empty when it is not
// set), which alone is used when set; else the "res" folder beside the
// program, then the installed data folder relative to it, written without
// "..".
struct BundleResourcePlaces {
    std::string named;
    std::string beside;
    std::string installed;
};
BundleResourcePlaces bundleResourcePlaces();

// The version the bundle reports ("CFBundleShortVersionString").
std::string bundleShortVersion();

// The absolute path of name inside the resource folder directory ("" for
// the top folder, else ending with "/"), or empty when nothing of that name
// exists there (folders count).
std::string bundlePathForResource(const std::string& name, const std::string& directory);

} // namespace appkit
