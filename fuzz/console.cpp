// Feeds arbitrary bytes to the debug console as one client's input: first
// through the line reader and the command table of a console that was
// never started (so main-thread commands and uploads go nowhere), then to
// the upload framing, whose decoded bytes must fit the base64 they came
// from. The seeds in corpus/console are command lines and uploads.
#include "console/Console.h"
#include "console/ConsoleSocket.h"
#include "console/ConsoleUpload.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Far below a local stream's buffer, so the whole input fits before it is
// read.
constexpr size_t kMaxInput = 16384;

// A local stream holding the input and then its end; replies to the
// console's end are dropped once the buffer is full instead of blocking.
struct Feed {
    explicit Feed(const uint8_t* data, size_t size)
    {
        socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        send(ends[1], data, size, MSG_NOSIGNAL);
        shutdown(ends[1], SHUT_WR);
    }
    ~Feed()
    {
        close(ends[0]);
        close(ends[1]);
    }
    int console() const { return ends[0]; }
    int ends[2] = {-1, -1};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput) {
        return 0;
    }
    static kite::Console* console = new kite::Console;
    {
        const Feed feed(data, size);
        while (kite::ConsoleSocket::bytesWaiting(feed.console()) > 0 && console->serveClient(feed.console())) {
        }
    }
    const Feed feed(data, size);
    std::string name;
    kite::ConsoleUpload::readName(feed.console(), &name);
    size_t decoded = 0;
    kite::ConsoleUpload::readData(feed.console(), [&decoded](const unsigned char*, size_t length) {
        decoded += length;
        return true;
    });
    if (decoded > size / 4 * 3) {
        __builtin_trap();
    }
    return 0;
}
