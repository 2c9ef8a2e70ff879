#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kite {

// The console's upload transfer: after "upload " comes a file name ended by
// a blank, then base64 text in groups of four characters up to a line feed.
// Files land only in their own folder, are never replaced, and are capped.
struct ConsoleUpload {
    // The folder below the writable folder that uploads go to.
    static constexpr const char* kFolderName = "ConsoleUploads";
    // The most bytes one upload may write.
    static constexpr size_t kMaxFileBytes = 16u * 1024u * 1024u;

    // Decoded bytes of one group; false stops the writing, not the reading.
    using Sink = std::function<bool(const unsigned char* bytes, size_t length)>;

    // Reads the name up to its blank (at most 511 bytes); false when it
    // holds a character a file name may not have.
    static bool readName(int descriptor, std::string* name);
    // Reads four-character groups until a line feed or the end of the
    // stream and hands each decoded group to sink.
    static void readData(int descriptor, const Sink& sink);
    // The whole transfer into folder (with its trailing '/'): name, file,
    // data; errors are sent to the client.
    static void receive(int descriptor, const std::string& folder);
};

} // namespace kite
