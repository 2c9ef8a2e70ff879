// Feeds arbitrary bytes to the debug console as one client's input: first
// through the line protocol and the command table of a console that was
// never started (so main-thread commands go nowhere and uploads find no
// folder), in pieces as a socket hands them over, then to the upload's
// base64 groups, whose decoded bytes must fit the text they came from. The
// seeds in corpus/console are command lines and uploads.
#include "console/Console.h"
#include "console/ConsoleSession.h"
#include "console/ConsoleUpload.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kMaxInput = 16384;
// The first byte chooses the size of the pieces the input comes in.
constexpr size_t kPieceChoices = 64;
// A descriptor no socket has: every reply is captured by the session.
constexpr int kNoSocket = -2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > kMaxInput) {
        return 0;
    }
    static kite::Console* console = new kite::Console;
    const size_t piece = 1 + data[0] % kPieceChoices;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    kite::ConsoleSession session(1, kNoSocket);
    for (size_t at = 0; at < length; at += piece) {
        console->serveInput(session, bytes + at, std::min(piece, length - at));
    }
    console->endInput(session);

    kite::ConsoleBase64Groups groups;
    size_t decoded = 0;
    size_t taken = 0;
    for (size_t i = 0; i < length && bytes[i] != '\n'; ++i, ++taken) {
        unsigned char out[kite::ConsoleBase64Groups::kGroup] = {};
        decoded += groups.take(bytes[i], out);
    }
    if (decoded > taken / 4 * 3) {
        __builtin_trap();
    }
    return 0;
}
