/*
 * Turns the bytes of an upload into a new file, one byte at a time. The current part decides what
 * a byte means: the name is gathered first, then checked and opened as a file, and the data after
 * it is decoded by fours and written at once. Refused or failed transfers go on consuming bytes
 * until the line feed, and the reply is set along the way for the caller to read at the end.
 */
#include "console/ConsoleUpload.h"

#include "platform/Base64.h"
#include "platform/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kite {

namespace {

constexpr const char* kForbidden = "\t\n\r\"\\%*/:<>?|";

// Exclusive creation inside the folder: an existing file or link is refused.
int createUploadFile(const std::string& folder, const std::string& name)
{
    if (folder.empty() || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)) {
        return -1;
    }
    const std::string path = folder + name;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// One write may take fewer bytes than asked, so the rest is tried again until all are out.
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

uint32_t ConsoleBase64Groups::take(char character, unsigned char decoded[kGroup])
{
    // Characters gather until four are held: "Zm9v" gives the three bytes "foo". One to three left
    // over at the end are never decoded.
    _group[_stored++] = static_cast<unsigned char>(character);
    if (_stored < kGroup) {
        return 0;
    }
    _stored = 0;
    uint32_t length = 0;
    base64DecodeInto(_group, kGroup, decoded, &length);
    return length;
}

ConsoleUpload::ConsoleUpload(std::string folder) : _folder(std::move(folder)) {}

ConsoleUpload::~ConsoleUpload()
{
    end();
}

bool ConsoleUpload::take(char byte)
{
    if (_part == Part::Name) {
        if (byte == '\n') {
            refuse(kMissingArguments);
            _part = Part::Ended;
            return false;
        }
        if (byte != ' ') {
            _name.push_back(byte);
        }
        if (byte == ' ' || _name.size() == kMaxNameBytes) {
            endName();
        }
    } else if (_part == Part::Refused) {
        if (byte == '\n') {
            _part = Part::Ended;
            return false;
        }
    } else if (_part == Part::Data) {
        if (byte == '\n') {
            endData();
            return false;
        }
        unsigned char decoded[ConsoleBase64Groups::kGroup] = {};
        const uint32_t length = _groups.take(byte, decoded);
        if (length > 0 && !_failed) {
            // The count grows before the write, so a group that would pass the cap is not written.
            // With groups of three, 5592405 of them make 16777215 bytes, and the next fails the
            // transfer.
            _written += length;
            _failed = _written > kMaxFileBytes || !writeAll(_file, decoded, length);
        }
    }
    return _part != Part::Ended;
}

void ConsoleUpload::end()
{
    // The order matters: ending the name may open the file, which the next step then closes,
    // leaving it empty. A second call finds the transfer ended and does nothing, so the destructor
    // can always call this.
    if (_part == Part::Name) {
        endName();
    }
    if (_part == Part::Data) {
        endData();
    }
    _part = Part::Ended;
}

void ConsoleUpload::endName()
{
    if (_name.find_first_of(kForbidden) != std::string::npos || !FileUtils::isSafeFileName(_name)) {
        refuse("upload: invalid file name!\n");
        return;
    }
    _file = createUploadFile(_folder, _name);
    if (_file < 0) {
        refuse("can't create file!\n");
        return;
    }
    _part = Part::Data;
}

void ConsoleUpload::refuse(const char* reply)
{
    _reply = reply;
    _part = Part::Refused;
}

void ConsoleUpload::endData()
{
    _part = Part::Ended;
    ::close(_file);
    _file = -1;
    // A file that failed part way is removed, so a partial upload does not stay under its name.
    if (_failed) {
        ::unlink((_folder + _name).c_str());
        _reply = "upload: file not written whole!\n";
    }
}

} // namespace kite
