// Opens arbitrary bytes as an in-memory zip archive and reads every entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ZipUtils.h"

// Null means the bytes did not open as an archive, and the run ends there. Otherwise each name
// walked is both read and listed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::ZipFile* zip = kite::ZipFile::createWithBuffer(data, size);
    if (zip == nullptr)
        return 0;
    zip->listFiles("");
    int walked = 0;
    // An empty name ends the walk, and the cap of 64 bounds the work per input.
    for (std::string name = zip->getFirstFilename(); !name.empty() && walked < 64; name = zip->getNextFilename()) {
        ++walked;
        ssize_t length = 0;
        std::free(zip->getFileData(name, &length));
        zip->listFiles(name);
    }
    delete zip;
    return 0;
}
