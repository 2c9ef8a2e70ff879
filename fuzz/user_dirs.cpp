// Reads the fuzzer's bytes as the desktop's user-dirs.dirs, the way the
// documents folder is found: the folder it gives is absolute (the file's
// own, or ~/Documents), has no trailing slash, and holds no line break.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "appkit/StandardFolders.h"

namespace {

// A home folder of the fuzzer's own, for the process: HOME names it, and
// the environment names no documents or config folder.
class ScratchHome {
public:
    ScratchHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "user-dirs-fuzz-XXXXXX").string();
        root = ::mkdtemp(pattern.data()) ? pattern : std::string();
        ::setenv("HOME", root.c_str(), 1);
        ::unsetenv("XDG_DOCUMENTS_DIR");
        ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        std::filesystem::create_directories(root + "/.config", ignored);
    }
    ~ScratchHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchHome home;
    if (home.root.empty())
        return 0;
    std::ofstream(home.root + "/.config/user-dirs.dirs", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::string documents = appkit::standardFolder(appkit::StandardFolder::Documents);
    if (documents.empty() || documents[0] != '/' || (documents.size() > 1 && documents.back() == '/') ||
        documents.find('\n') != std::string::npos)
        std::abort();
    return 0;
}
