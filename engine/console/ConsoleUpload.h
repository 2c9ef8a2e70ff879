#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kite {

// Base64 text taken one character at a time and decoded a group of four
// at a time, as the upload transfer reads it.
class ConsoleBase64Groups {
public:
    static constexpr size_t kGroup = 4;

    // Takes one character; when it completes a group, the group's decoded
    // bytes (at most three) go to decoded and their count is returned, else 0.
    uint32_t take(char character, unsigned char decoded[kGroup]);

private:
    unsigned char _group[kGroup] = {};
    size_t _stored = 0;
};

// One upload transfer, fed the client's bytes as they come: after "upload "
// comes a file name ended by a blank, then base64 text in groups of four
// characters up to a line feed. Files land only in their own folder, are
// never replaced, and are capped. A refused name, or a file that cannot be
// made, still takes its data up to the line feed, so that no byte of it
// runs as a command; a line feed before the name's blank ends the transfer
// there, refused, so that the next line stays a line.
class ConsoleUpload {
public:
    // The folder below the writable folder that uploads go to.
    static constexpr const char* kFolderName = "ConsoleUploads";
    // The most bytes one upload may write.
    static constexpr size_t kMaxFileBytes = 16u * 1024u * 1024u;
    // The longest file name read; the byte after it begins the data.
    static constexpr size_t kMaxNameBytes = 511;
    // The reply to an upload without a name.
    static constexpr const char* kMissingArguments = "upload: invalid args! Type 'help' for options\n";

    // Into folder (with its trailing '/'); an empty folder takes no file.
    explicit ConsoleUpload(std::string folder);
    // A transfer cut short keeps what it wrote, as the end of its stream.
    ~ConsoleUpload();
    ConsoleUpload(const ConsoleUpload&) = delete;
    ConsoleUpload& operator=(const ConsoleUpload&) = delete;

    // Takes the next byte; false once the transfer has ended (at the line
    // feed that ends it: the bytes after it are not the transfer's).
    bool take(char byte);
    // The client's stream ended: the transfer ends where it stands.
    void end();
    // Once ended: the error line for the client, or empty.
    const std::string& reply() const { return _reply; }

private:
    // Refused: the data is read up to its line feed and dropped.
    enum class Part { Name, Data, Refused, Ended };

    void endName();
    void endData();
    void refuse(const char* reply);

    std::string _folder;
    std::string _name;
    std::string _reply;
    Part _part = Part::Name;
    ConsoleBase64Groups _groups;
    int _file = -1;
    size_t _written = 0;
    bool _failed = false;
};

} // namespace kite
