#pragma once

#include <string>

namespace appkit {

// The application bundle: its resources are the folder named by
// $MORVANE_SCOUT_RESOURCES or, without it, the "res" folder beside the
// executable. Paths are absolute, without a trailing "/".
std::string bundleResourceRoot();

// The version the bundle reports ("CFBundleShortVersionString").
std::string bundleShortVersion();

// The absolute path of name inside the resource folder directory ("" for
// the top folder, else ending with "/"), or empty when nothing of that name
// exists there (folders count).
std::string bundlePathForResource(const std::string& name, const std::string& directory);

} // namespace appkit
