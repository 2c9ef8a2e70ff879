#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A small tmpfs mounted on a folder for the life of the object, to make a
// disk fill up or turn read-only under the code being tested. Mounting needs
// root (or CAP_SYS_ADMIN); permission bits alone would not do, since root
// ignores them. The mount is undone whatever the test did.
class ScratchMount {
public:
    // Makes `folder` (and its parents) and mounts a tmpfs of `bytes` on it.
    ScratchMount(const std::string& folder, size_t bytes) : folder_(folder)
    {
        std::error_code ignored;
        std::filesystem::create_directories(folder_, ignored);
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
            mounted_ = true;
        } else {
            reason_ = std::string("cannot mount a tmpfs (") + std::strerror(errno) + "); needs root or CAP_SYS_ADMIN";
        }
    }
    ~ScratchMount()
    {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return mounted_; }
    // Why the mount failed: what the test says when it skips.
    const std::string& reason() const { return reason_; }
    std::string file(const std::string& name) const { return folder_ + "/" + name; }

    // Remounts read-only; fails while a file on it is open for writing.
    bool makeReadOnly() { return remount(MS_RDONLY); }

    // Writes a file of zeros until the disk is full, leaving no free block.
    void fill(const std::string& name)
    {
        std::ofstream out(file(name), std::ios::binary);
        const std::vector<char> block(4096, 0);
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
        }
        // The stream's last partial block may still fit byte by byte.
        out.clear();
        while (out.put(0) && out.flush()) {
        }
    }

private:
    bool remount(unsigned long flags)
    {
        return mounted_ &&
               ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV | flags, nullptr) == 0;
    }

    std::string folder_;
    bool mounted_ = false;
    std::string reason_;
};
