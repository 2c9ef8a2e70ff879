#include "console/ConsoleUpload.h"

#include "console/ConsoleUtility.h"
#include "platform/Base64.h"
#include "platform/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kite {

namespace {

constexpr size_t kNameReads = 511;
constexpr size_t kGroup = 4;
constexpr const char* kForbidden = "\t\n\r\"\\%*/:<>?|";

void reply(int descriptor, const char* text) { ConsoleUtility::sendText(descriptor, text, std::strlen(text), 0); }

// Exclusive creation inside the folder: an existing file or link is refused.
int createFile(const std::string& folder, const std::string& name)
{
    if (folder.empty() || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)) {
        return -1;
    }
    const std::string path = folder + name;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool writeAll(int file, const unsigned char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(file, bytes, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool ConsoleUpload::readName(int descriptor, std::string* name)
{
    name->clear();
    for (size_t reads = 0; reads < kNameReads; ++reads) {
        char byte = 0;
        const int got = ConsoleUtility::readByte(descriptor, &byte);
        if (got == ConsoleUtility::kInterrupted) {
            continue;
        }
        if (got != ConsoleUtility::kStored || byte == ' ') {
            break;
        }
        name->push_back(byte);
    }
    return name->find_first_of(kForbidden) == std::string::npos && FileUtils::isSafeFileName(*name);
}

void ConsoleUpload::readData(int descriptor, const Sink& sink)
{
    bool writing = true;
    for (;;) {
        unsigned char group[kGroup] = {'=', '=', '=', '='};
        size_t stored = 0;
        for (size_t reads = 0; reads < kGroup; ++reads) {
            char byte = 0;
            const int got = ConsoleUtility::readByte(descriptor, &byte);
            if (got == ConsoleUtility::kInterrupted) {
                continue;
            }
            if (got != ConsoleUtility::kStored || byte == '\n') {
                return;
            }
            group[stored++] = static_cast<unsigned char>(byte);
        }
        unsigned char decoded[kGroup] = {};
        uint32_t length = 0;
        base64DecodeInto(group, kGroup, decoded, &length);
        if (writing && length > 0) {
            writing = sink(decoded, length);
        }
    }
}

void ConsoleUpload::receive(int descriptor, const std::string& folder)
{
    std::string name;
    if (!readName(descriptor, &name)) {
        reply(descriptor, "upload: invalid file name!\n");
        return;
    }
    const int file = createFile(folder, name);
    if (file < 0) {
        reply(descriptor, "can't create file!\n");
        return;
    }
    size_t written = 0;
    bool failed = false;
    readData(descriptor, [&](const unsigned char* bytes, size_t length) {
        written += length;
        failed = written > kMaxFileBytes || !writeAll(file, bytes, length);
        return !failed;
    });
    ::close(file);
    if (failed) {
        ::unlink((folder + name).c_str());
        reply(descriptor, "upload: file not written whole!\n");
    }
}

} // namespace kite
