// Reads the fuzzer's bytes as a localisation file: the reader that keeps
// the texts of a JSON object (iteratively, with its nesting bounded), then
// the format check that decides whether a text may take a call's
// arguments, through every form of lookup.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FileUtils.h"
#include "services/Localization.h"

namespace {

// A resource folder of the fuzzer's own on the search paths, for the
// process.
class ScratchResources {
public:
    ScratchResources()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "localization-fuzz-XXXXXX").string();
        root = ::mkdtemp(pattern.data()) ? pattern : std::string();
        std::filesystem::create_directories(root + "/localization");
        kite::FileUtils::getInstance()->setSearchPaths({root});
    }
    ~ScratchResources()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    void place(const uint8_t* data, size_t size) const
    {
        std::ofstream(root + "/" + Localization::fileNameFor(kite::Language::ENGLISH), std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        kite::FileUtils::getInstance()->purgeCachedEntries();
    }

    std::string root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchResources resources;
    resources.place(data, size);
    Localization::reload(kite::Language::ENGLISH);
    Localization::getInstance()->hasTexts();
    for (const char* key : {"A", "B", "C", "D", "E"})
        printfSignature(LOCALIZE(key));
    LOCALIZE_FORMAT("A", "%d %s", 12, "networks");
    LOCALIZE_FORMAT("B", "%s", "2.4 GHz");
    LOCALIZE_FORMAT("C", "%.1f %lld", -61.5, 1750000000000LL);
    LOCALIZE_FORMAT_OR("D", "The folder %s cannot be written (%s)", "/x", "full");
    LOCALIZE_OR("E", "Nothing");
    printfSignature(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
