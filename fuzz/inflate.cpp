// Feeds arbitrary bytes to the zlib/gzip inflation and the CCZ reader.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ZipUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto length = static_cast<ssize_t>(size);
    unsigned char* out = nullptr;
    kite::ZipUtils::inflateMemoryWithHint(data, length, &out, 64);
    std::free(out);

    // Any input of header size becomes CCZ data, plain unless it asks for
    // the enciphered kind.
    std::vector<unsigned char> ccz(data, data + size);
    if (ccz.size() >= 16) {
        ccz[0] = 'C';
        ccz[1] = 'C';
        ccz[2] = 'Z';
        ccz[3] = ccz[3] == 'p' ? 'p' : '!';
    }
    kite::ZipUtils::inflateCCZBuffer(ccz.data(), static_cast<ssize_t>(ccz.size()), &out);
    std::free(out);
    return 0;
}
