#pragma once

#include <string>

namespace appkit {

struct OperatingSystemVersion {
    long major = 0;
    long minor = 0;
    long patch = 0;
};

// The kernel release as major.minor.patch ("6.1.0-18-amd64" gives 6, 1, 0);
// all 0 when it cannot be read.
OperatingSystemVersion operatingSystemVersion();

// The machine's model: the firmware's product name, else its vendor's, else
// the hardware name from uname ("x86_64").
std::string machineModel();

} // namespace appkit
