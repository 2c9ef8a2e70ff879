#include "protocols/DeviceSecretsFile.h"

#include "services/Localization.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

SecretsFileIdentity identityOf(const struct stat& st)
{
    SecretsFileIdentity identity;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.type = st.st_mode & S_IFMT;
    identity.size = st.st_size;
    identity.modified = st.st_mtim;
    identity.changed = st.st_ctim;
    return identity;
}

// A reason's text in English, for the log, and its key, for the person's
// language; each "%s" takes a text.
struct ReasonText {
    const char* key;
    const char* english;
};

constexpr ReasonText cannotBeRead{"SECRETS_FILE_CANNOT_BE_READ", "the secrets file cannot be read: %s"};
constexpr ReasonText isFifo{"SECRETS_FILE_IS_FIFO", "it is a FIFO, not a regular file"};
constexpr ReasonText isDevice{"SECRETS_FILE_IS_DEVICE", "it is a device, not a regular file"};
constexpr ReasonText isFolder{"SECRETS_FILE_IS_FOLDER", "it is a folder, not a regular file"};
constexpr ReasonText notRegular{"SECRETS_FILE_NOT_REGULAR", "it is not a regular file"};
constexpr ReasonText oversizedFile{"SECRETS_FILE_OVERSIZED",
                                   "it holds %s bytes, more than the %s a secrets file holds"};
constexpr ReasonText lineTooLong{"SECRETS_FILE_LINE_TOO_LONG", "a line is longer than %s characters"};
constexpr ReasonText notNameValue{"SECRETS_FILE_NOT_NAME_VALUE", "a line is not 'name = value'"};
constexpr ReasonText keyWords{"SECRETS_FILE_KEY_WORDS", "the key needs eight 16-bit words"};
constexpr ReasonText roundNumber{"SECRETS_FILE_ROUND", "the round constant is not a 16-bit number"};
constexpr ReasonText addendNumber{"SECRETS_FILE_ADDEND", "the answer addend is not an 8-bit number"};
constexpr ReasonText unknownValue{"SECRETS_FILE_UNKNOWN_VALUE", "a line names an unknown value"};
constexpr ReasonText extraValues{"SECRETS_FILE_EXTRA_VALUES", "a line has more values than it should"};
constexpr ReasonText missingValues{"SECRETS_FILE_MISSING_VALUES", "key, round and addend must all be given"};

void giveReason(SecretsFileReading& reading, const ReasonText& reason, const std::vector<std::string>& texts = {})
{
    reading.why = fillTexts(reason.english, texts).value_or(reason.english);
    reading.whyShown = localizeTextsOr(reason.key, reason.english, texts);
}

// The system's own words stay as it gives them.
void systemReason(SecretsFileReading& reading, int error)
{
    giveReason(reading, cannotBeRead, {std::system_category().message(error)});
}

// Why something that is not a regular file is not read.
const ReasonText& notARegularFile(mode_t type)
{
    switch (type) {
    case S_IFIFO:
        return isFifo;
    case S_IFCHR:
    case S_IFBLK:
        return isDevice;
    case S_IFDIR:
        return isFolder;
    default:
        return notRegular;
    }
}

void oversized(SecretsFileReading& reading, off_t size)
{
    giveReason(reading, oversizedFile, {std::to_string(size), std::to_string(maxSecretsFileBytes)});
}

// Reads one number of the secrets file that must fit in limit.
bool readNumber(std::istream& in, unsigned long limit, unsigned long* value)
{
    std::string token;
    if (!(in >> token))
        return false;
    char* end = nullptr;
    errno = 0;
    *value = std::strtoul(token.c_str(), &end, 0);
    return errno == 0 && end != token.c_str() && *end == '\0' && token[0] != '-' && *value <= limit;
}

// The values found so far; each line gives one of them.
struct SecretsFound {
    AuthenticationSecrets secrets;
    bool key = false;
    bool round = false;
    bool addend = false;
};

// One line of the file; nullptr when it is well formed, else why not.
const ReasonText* parseLine(std::string_view text, SecretsFound& found)
{
    std::istringstream fields{std::string(text)};
    std::string name, equals;
    if (!(fields >> name) || name[0] == '#')
        return nullptr;
    if (!(fields >> equals) || equals != "=")
        return &notNameValue;
    unsigned long v = 0;
    AuthenticationSecrets& s = found.secrets;
    if (name == "key") {
        for (uint16_t& word : s.key) {
            if (!readNumber(fields, 0xFFFF, &v))
                return &keyWords;
            word = static_cast<uint16_t>(v);
        }
        found.key = true;
    } else if (name == "round") {
        if (!readNumber(fields, 0xFFFF, &v))
            return &roundNumber;
        s.roundConstant = static_cast<uint16_t>(v);
        found.round = true;
    } else if (name == "addend") {
        if (!readNumber(fields, 0xFF, &v))
            return &addendNumber;
        s.answerAddend = static_cast<uint8_t>(v);
        found.addend = true;
    } else {
        return &unknownValue;
    }
    std::string extra;
    if (fields >> extra)
        return &extraValues;
    return nullptr;
}

void parseSecrets(std::string_view text, SecretsFileReading& reading)
{
    SecretsFound found;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (line.size() > maxSecretsLineLength) {
            giveReason(reading, lineTooLong, {std::to_string(maxSecretsLineLength)});
            return;
        }
        if (const ReasonText* why = parseLine(line, found)) {
            giveReason(reading, *why);
            return;
        }
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    if (!found.key || !found.round || !found.addend) {
        giveReason(reading, missingValues);
        return;
    }
    reading.secrets = found.secrets;
}

// Up to maxSecretsFileBytes + 1 bytes of the open file, so that a file
// that grew past the bound since it was looked at shows it.
bool readBounded(int fd, std::string& text, SecretsFileReading& reading)
{
    text.resize(maxSecretsFileBytes + 1);
    size_t held = 0;
    while (held < text.size()) {
        const ssize_t n = ::read(fd, text.data() + held, text.size() - held);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            systemReason(reading, errno);
            return false;
        }
        if (n == 0)
            break;
        held += static_cast<size_t>(n);
    }
    text.resize(held);
    if (held > maxSecretsFileBytes) {
        oversized(reading, static_cast<off_t>(held));
        return false;
    }
    return true;
}

} // namespace

bool SecretsFileIdentity::operator==(const SecretsFileIdentity& other) const
{
    return error == other.error && device == other.device && inode == other.inode && type == other.type &&
           size == other.size && sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

SecretsFileIdentity secretsFileIdentity(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        SecretsFileIdentity missing;
        missing.error = errno;
        return missing;
    }
    return identityOf(st);
}

SecretsFileReading readSecretsFile(const std::string& path)
{
    SecretsFileReading reading;
    // Looked at before it is opened: opening a FIFO would take a writer's
    // data away from whoever waits for it, and a device is not opened at all.
    reading.identity = secretsFileIdentity(path);
    const SecretsFileIdentity& seen = reading.identity;
    if (seen.error != 0) {
        systemReason(reading, seen.error);
        return reading;
    }
    if (seen.type != S_IFREG) {
        giveReason(reading, notARegularFile(seen.type));
        return reading;
    }
    if (seen.size > static_cast<off_t>(maxSecretsFileBytes)) {
        oversized(reading, seen.size);
        return reading;
    }
    // Without blocking, and no terminal taken as the controlling one, in
    // case something else was put at the name since it was looked at.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        systemReason(reading, errno);
        return reading;
    }
    struct stat opened {};
    std::string text;
    if (::fstat(fd, &opened) != 0 || (opened.st_mode & S_IFMT) != S_IFREG)
        giveReason(reading, notARegularFile(opened.st_mode & S_IFMT));
    else if (readBounded(fd, text, reading))
        parseSecrets(text, reading);
    ::close(fd);
    return reading;
}
