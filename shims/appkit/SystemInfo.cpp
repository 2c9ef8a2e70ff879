/*
 * Reports the kernel version from uname and a model name from the DMI files in sysfs, with uname's
 * machine field as the last resort.
 */
#include "appkit/SystemInfo.h"

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>

namespace appkit {

namespace {

std::string firstLine(const char* path)
{
    std::ifstream file(path);
    std::string line;
    // A file that cannot be opened leaves the line empty, which sends machineModel on to its next
    // source.
    std::getline(file, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

} // namespace

OperatingSystemVersion operatingSystemVersion()
{
    OperatingSystemVersion version;
    utsname name{};
    if (uname(&name) == 0) {
        // Scanning stops at the first mismatch, so "6.1-rc3" sets major and minor and patch keeps
        // its 0.
        std::sscanf(name.release, "%ld.%ld.%ld", &version.major, &version.minor, &version.patch);
    }
    return version;
}

std::string machineModel()
{
    for (const char* path : {"/sys/class/dmi/id/product_name", "/sys/class/dmi/id/board_name"}) {
        std::string model = firstLine(path);
        if (!model.empty()) {
            return model;
        }
    }
    utsname name{};
    return uname(&name) == 0 ? std::string(name.machine) : std::string();
}

} // namespace appkit
