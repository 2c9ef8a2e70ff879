#pragma once

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes. Tests keep every file they make in one.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kite::test {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kite-test-XXXXXX").string();
        _path = mkdtemp(pattern.data()) == nullptr ? std::string() : pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's absolute path, without a trailing "/".
    const std::string& path() const { return _path; }
    std::string operator/(const std::string& relative) const { return _path + "/" + relative; }

    // Writes a file below the folder, making its parent folders.
    std::string write(const std::string& relative, const std::string& contents) const
    {
        const std::filesystem::path file = _path + "/" + relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        return file.string();
    }

    static std::string read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

private:
    std::string _path;
};

} // namespace kite::test
