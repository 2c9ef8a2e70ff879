// Reads the fuzzer's bytes as the device secrets file, the way the link
// does when an instrument asks to be authenticated: either secrets and no
// reason, or a reason and no secrets, and nothing beyond the file's bound
// read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "protocols/DeviceSecretsFile.h"

namespace {

// A secrets file of the fuzzer's own, for the process.
class ScratchFile {
public:
    ScratchFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "secrets-fuzz-XXXXXX").string();
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        path = folder + "/device-secrets";
    }
    ~ScratchFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScratchFile scratch;
    if (scratch.folder.empty())
        return 0;
    std::ofstream(scratch.path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const SecretsFileReading reading = readSecretsFile(scratch.path);
    if (reading.secrets.has_value() == !reading.why.empty())
        std::abort();
    if (reading.secrets && size > maxSecretsFileBytes)
        std::abort();
    return 0;
}
