#pragma once

// A scratch writable path for the menus that list and write the data folder
// ("<writable>Tobrelin/"), removed with everything in it; the engine's
// writable path is put back afterwards.

#include "platform/FileUtils.h"
#include "services/AppFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace menus_test {

class DataFolder {
public:
    DataFolder()
    {
        char pattern[] = "/tmp/menus-data-XXXXXX";
        root_ = mkdtemp(pattern);
        files_->setWritablePath(root_.string() + "/");
        path_ = appDataDirectory();
    }
    ~DataFolder()
    {
        files_->setWritablePath(writableBefore_);
        std::filesystem::remove_all(root_);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // The folder's path, ending with '/'.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }
    void write(const std::string& name, const std::string& bytes = "x") const
    {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

private:
    kite::FileUtils* files_ = kite::FileUtils::getInstance();
    std::string writableBefore_ = files_->getWritablePath();
    std::filesystem::path root_;
    std::string path_;
};

} // namespace menus_test
