/*
 * Checks inflation of zlib, gzip and CCZ data, reading of zip archives held in memory, and the
 * callbacks that let the zip library treat a memory area as a file. Fixtures come either from
 * Python, as an independent writer, or from the local helpers, which build a known byte pattern,
 * compress it and wrap it in a header. The tests then damage or mislabel copies of these bytes and
 * expect a refusal with cleared outputs. Buffers handed out by the code under test are released
 * with std::free. The CCZ key is state held by ZipUtils, so it has to be set before enciphered
 * data is read.
 */
#include "platform/ZipUtils.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../support/RunCommand.h"
#include "platform/ZipMemoryIO.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A scratch folder for fixtures made at test time, removed afterwards.
class ScratchDir {
public:
    ScratchDir()
    {
        // This has to be a writable array, because mkdtemp replaces the six X characters in place
        // with a unique suffix.
        char pattern[] = "/tmp/kite-zip-XXXXXX";
        _path = mkdtemp(pattern);
    }
    ~ScratchDir() { kite::test::runCommand("rm -rf '" + _path + "'"); }
    std::string file(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

// A file that can't be opened yields an empty vector and no error, so callers have to notice the
// emptiness themselves.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Runs a Python script with the scratch folder as its only argument.
void python(const ScratchDir& dir, const std::string& script)
{
    bool ok = false;
    // The script sits between single quotes in the shell command and so must contain none itself.
    // The folder is passed with its trailing slash, which lets scripts append a bare file name to
    // sys.argv[1]. Python's error output is merged into out, to show up in the failure message.
    std::string out = kite::test::runCommand(
        std::string(kite::test::python()) + " -c '" + script + "' '" + dir.file("") + "' 2>&1", &ok);
    // A fatal assertion leaves only this helper; the calling test carries on and meets the missing
    // fixture itself.
    ASSERT_TRUE(ok) << out;
}

// The Python script in GzipAndZlibFromPython repeats this formula, so the two must change
// together. The i / 1000 term shifts the otherwise 256-byte cycle by one every 1000 bytes: byte
// 1000 is (31000 + 1) & 0xFF = 25, where the plain cycle would give 24.
Bytes pattern(size_t size)
{
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<unsigned char>((i * 31 + i / 1000) & 0xFF);
    return data;
}

Bytes zlibCompress(const Bytes& data)
{
    // compressBound gives the worst case; compress2 then overwrites size with the length really
    // used, to which the buffer is cut.
    uLongf size = compressBound(data.size());
    Bytes out(size);
    compress2(out.data(), &size, data.data(), data.size(), 9);
    out.resize(size);
    return out;
}

// Builds a 16-byte header followed by the zlib stream. Type, version and stated length are
// big-endian, so a length of 5000 (0x1388) ends the header with 00 00 13 88; bytes 8 to 11 stay
// zero. A stated length of 0 means the payload's true size, and other values let a test make the
// header lie.
Bytes ccz(const Bytes& payload, char kind = '!', uint16_t type = 0, uint16_t version = 2, uint32_t stated = 0)
{
    if (stated == 0)
        stated = static_cast<uint32_t>(payload.size());
    Bytes out = {'C',
                 'C',
                 'Z',
                 static_cast<unsigned char>(kind),
                 static_cast<unsigned char>(type >> 8),
                 static_cast<unsigned char>(type),
                 static_cast<unsigned char>(version >> 8),
                 static_cast<unsigned char>(version),
                 0,
                 0,
                 0,
                 0,
                 static_cast<unsigned char>(stated >> 24),
                 static_cast<unsigned char>(stated >> 16),
                 static_cast<unsigned char>(stated >> 8),
                 static_cast<unsigned char>(stated)};
    Bytes body = zlibCompress(payload);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace

TEST(ZipUtilsInflate, GzipAndZlibFromPython)
{
    ScratchDir dir;
    python(dir, R"PY(
import gzip, zlib, sys
data = bytes(((i * 31 + i // 1000) & 0xFF) for i in range(524288))
open(sys.argv[1] + "big.gz", "wb").write(gzip.compress(data))
open(sys.argv[1] + "big.zlib", "wb").write(zlib.compress(data))
)PY");
    const Bytes expected = pattern(524288);
    for (const char* name : {"big.gz", "big.zlib"}) {
        Bytes in = readFile(dir.file(name));
        unsigned char* out = nullptr;
        ssize_t length = kite::ZipUtils::inflateMemory(in.data(), static_cast<ssize_t>(in.size()), &out);
        ASSERT_EQ(length, 524288) << name;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out)) << name;
        std::free(out);

        // A first buffer of one byte grows until the whole stream fits.
        length = kite::ZipUtils::inflateMemoryWithHint(in.data(), static_cast<ssize_t>(in.size()), &out, 1);
        EXPECT_EQ(length, 524288) << name;
        std::free(out);
    }
    // Two bytes are enough to recognise gzip, while the first of them alone, checked below, is
    // not.
    EXPECT_TRUE(kite::ZipUtils::isGZipBuffer(readFile(dir.file("big.gz")).data(), 2));
    const unsigned char one = 0x1F;
    EXPECT_FALSE(kite::ZipUtils::isGZipBuffer(&one, 1));
}

TEST(ZipUtilsInflate, TruncatedOrCorruptInputFails)
{
    const Bytes data = pattern(300000);
    const Bytes z = zlibCompress(data);

    struct Case {
        const char* what;
        Bytes in;
    };
    Bytes corrupt = z;
    corrupt[z.size() / 2] ^= 0xFF;
    corrupt[z.size() / 2 + 1] ^= 0x55;
    Bytes badChecksum = z;
    // A zlib stream ends with the checksum of its plain data, so this leaves the deflate body
    // intact and only the final comparison can fail. The "missing checksum" case cuts those same
    // four bytes off.
    badChecksum.back() ^= 1;
    const Case cases[] = {
        {"truncated half way", Bytes(z.begin(), z.begin() + static_cast<ptrdiff_t>(z.size() / 2))},
        {"missing checksum", Bytes(z.begin(), z.end() - 4)},
        {"corrupt body", corrupt},
        {"bad checksum", badChecksum},
        {"not compressed", Bytes(100, 'x')},
        {"empty", Bytes{}},
    };
    for (const Case& c : cases) {
        // Starts as a non-null dummy so that the check below proves the failing call itself wrote
        // null.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(kite::ZipUtils::inflateMemoryWithHint(c.in.data(), static_cast<ssize_t>(c.in.size()), &out, 16), 0)
            << c.what;
        EXPECT_EQ(out, nullptr) << c.what;

        ssize_t length = -1;
        // This overload returns the zlib status and hands the length back through a pointer,
        // whereas the one above reports failure as length 0.
        int status =
            kite::ZipUtils::inflateMemoryWithHint(c.in.data(), static_cast<ssize_t>(c.in.size()), &out, &length, 16);
        EXPECT_NE(status, Z_OK) << c.what;
        std::free(out);
    }
}

TEST(ZipUtilsCCZ, PlainHeadersAndBodies)
{
    const Bytes payload = pattern(5000);
    struct Case {
        const char* what;
        Bytes in;
        int expected;
    };
    Bytes shortBuffer = ccz(payload);
    // One byte short of the 16-byte header.
    shortBuffer.resize(15);
    Bytes badSignature = ccz(payload);
    badSignature[3] = '?';
    // The stated length must match the inflated size exactly: 5001 and 4999 are both refused for a
    // 5000-byte payload. The last case states almost 4 GiB for a small body, far beyond deflate's
    // ratio of roughly 1000 to 1.
    const Case cases[] = {
        {"version 2", ccz(payload, '!', 0, 2), 5000},
        {"version 0", ccz(payload, '!', 0, 0), 5000},
        {"version 3", ccz(payload, '!', 0, 3), -1},
        {"compression type 1", ccz(payload, '!', 1, 0), -1},
        {"enciphered version 1", ccz(payload, 'p', 0, 1), -1},
        {"15 bytes", shortBuffer, -1},
        {"other signature", badSignature, -1},
        {"header states more than the body holds", ccz(payload, '!', 0, 2, 5001), -1},
        {"header states less than the body holds", ccz(payload, '!', 0, 2, 4999), -1},
        {"header states far more than deflate can give", ccz(payload, '!', 0, 2, 0xFFFFFFF0), -1},
    };
    for (const Case& c : cases) {
        unsigned char* out = nullptr;
        EXPECT_EQ(kite::ZipUtils::inflateCCZBuffer(c.in.data(), static_cast<ssize_t>(c.in.size()), &out), c.expected)
            << c.what;
        if (c.expected > 0) {
            EXPECT_TRUE(std::equal(payload.begin(), payload.end(), out)) << c.what;
        } else {
            EXPECT_EQ(out, nullptr) << c.what;
        }
        // Refused cases leave out null, which std::free accepts.
        std::free(out);
    }
    EXPECT_FALSE(kite::ZipUtils::isCCZBuffer(shortBuffer.data(), 15));
    // The signature check needs only the header and accepts the 'p' kind as well as '!'.
    EXPECT_TRUE(kite::ZipUtils::isCCZBuffer(ccz(payload, 'p').data(), 16));
}

TEST(ZipUtilsCCZ, EncipheredNeedsTheKey)
{
    const Bytes payload = pattern(3000);
    Bytes file = ccz(payload, 'p', 0, 0);
    // The cipher is its own inverse: applying it enciphers the plain words.
    kite::ZipUtils::setCCZKey(0x12345678, 0x9abcdef0, 0x0fedcba9, 0x87654321);
    // Enciphering starts at byte 12, so it covers the stated length as well as the body, while
    // signature, type and version stay readable. The division rounds down, leaving one to three
    // trailing bytes plain when the size is no multiple of four.
    std::vector<uint32_t> words((file.size() - 12) / 4);
    for (size_t i = 0; i < words.size(); ++i) {
        const unsigned char* p = file.data() + 12 + 4 * i;
        // Words are assembled little-endian whatever the host's order, and written back the same
        // way below.
        words[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    kite::ZipUtils::decipherCCZWords(words.data(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        for (int b = 0; b < 4; ++b)
            file[12 + 4 * i + b] = static_cast<unsigned char>(words[i] >> (8 * b));
    }
    // Kept to show that inflating deciphers a copy and not the caller's buffer.
    const Bytes enciphered = file;

    unsigned char* out = nullptr;
    ASSERT_EQ(kite::ZipUtils::inflateCCZBuffer(file.data(), static_cast<ssize_t>(file.size()), &out), 3000);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), out));
    std::free(out);
    EXPECT_EQ(file, enciphered) << "the caller's bytes are left as they were";

    // Index 2 is the third argument of setCCZKey. One wrong part of the four is enough to make the
    // file unreadable, and putting the old value back below makes it readable again.
    kite::ZipUtils::setCCZKeyPart(2, 0x11111111);
    EXPECT_EQ(kite::ZipUtils::inflateCCZBuffer(file.data(), static_cast<ssize_t>(file.size()), &out), -1);
    EXPECT_EQ(out, nullptr);
    kite::ZipUtils::setCCZKeyPart(7, 0); // ignored
    kite::ZipUtils::setCCZKeyPart(2, 0x0fedcba9);
    EXPECT_EQ(kite::ZipUtils::inflateCCZBuffer(file.data(), static_cast<ssize_t>(file.size()), &out), 3000);
    std::free(out);
}

class ZipFileMemory : public ::testing::Test {
protected:
    // Runs once for the whole suite. The scratch folder vanishes on return, so the archive is read
    // into memory first; tests that damage it work on copies.
    static void SetUpTestSuite()
    {
        ScratchDir dir;
        python(dir, R"PY(
import zipfile, sys
with zipfile.ZipFile(sys.argv[1] + "a.zip", "w") as z:
    z.writestr("assets/", b"")
    z.writestr("assets/a.png", b"A" * 100, zipfile.ZIP_DEFLATED)
    z.writestr("assets/sub/b.png", b"stored bytes", zipfile.ZIP_STORED)
    z.writestr("assets/sub/c.png", bytes(range(256)) * 40, zipfile.ZIP_DEFLATED)
    z.writestr("res/x.txt", b"x", zipfile.ZIP_STORED)
    z.writestr("top.txt", b"", zipfile.ZIP_STORED)
)PY");
        archive = readFile(dir.file("a.zip"));
    }
    // Static because GoogleTest creates a new fixture object for each test.
    static Bytes archive;
};
Bytes ZipFileMemory::archive;

TEST_F(ZipFileMemory, ListsReadsAndFilters)
{
    // Stops here if the Python step produced no archive.
    ASSERT_FALSE(archive.empty());
    kite::ZipFile* zip = kite::ZipFile::createWithBuffer(archive.data(), archive.size());
    ASSERT_NE(zip, nullptr);

    // The empty name is the "assets/" entry itself with the folder's prefix removed. "sub/" has no
    // entry of its own: it is derived from the two files below it and listed once.
    EXPECT_EQ(zip->listFiles("assets"), (std::vector<std::string>{"", "a.png", "sub/"}));
    EXPECT_EQ(zip->listFiles("assets/sub/"), (std::vector<std::string>{"b.png", "c.png"}));
    // An empty folder name lists nothing, even though the archive has a top-level file.
    EXPECT_TRUE(zip->listFiles("").empty());
    EXPECT_TRUE(zip->fileExists("top.txt"));

    ssize_t size = -1;
    unsigned char* data = zip->getFileData("assets/sub/b.png", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(size)), "stored bytes");
    std::free(data);
    data = zip->getFileData("assets/a.png", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(size)), std::string(100, 'A'));
    std::free(data);
    data = zip->getFileData("assets/sub/c.png", &size);
    ASSERT_EQ(size, 10240);
    // The entry is the 256 byte values repeated 40 times, 10240 bytes, so byte 300 must be 44.
    EXPECT_EQ(data[300], 300 % 256);
    std::free(data);
    data = zip->getFileData("top.txt", &size);
    // An empty entry gives a non-null buffer of size 0, which tells it apart from a missing one,
    // where the pointer is null.
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0);
    std::free(data);
    EXPECT_EQ(zip->getFileData("missing", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(zip->getFileData("", static_cast<ssize_t*>(nullptr)), nullptr);

    std::vector<std::string> walked;
    // An empty name ends the walk; the entries come in the order they were written.
    for (std::string name = zip->getFirstFilename(); !name.empty(); name = zip->getNextFilename())
        walked.push_back(name);
    EXPECT_EQ(walked, (std::vector<std::string>{"assets/", "assets/a.png", "assets/sub/b.png", "assets/sub/c.png",
                                                "res/x.txt", "top.txt"}));

    // The filter hides entries outside its prefix from lookups and reads alike: assets/a.png was
    // readable above and is now not found.
    ASSERT_TRUE(zip->setFilter("res/"));
    EXPECT_TRUE(zip->fileExists("res/x.txt"));
    EXPECT_FALSE(zip->fileExists("assets/a.png"));
    EXPECT_EQ(zip->getFileData("assets/a.png", static_cast<ssize_t*>(nullptr)), nullptr);
    delete zip;
}

TEST_F(ZipFileMemory, DamagedEntriesAreRefused)
{
    // One changed byte in a stored entry's data fails its checksum.
    {
        Bytes damaged = archive;
        std::string text(damaged.begin(), damaged.end());
        size_t at = text.find("stored bytes");
        ASSERT_NE(at, std::string::npos);
        // Turns "stored" into "sTored". A stored entry has no compressed stream to break, so only
        // the checksum can reveal the change; the archive's directory is intact and it still
        // opens.
        damaged[at + 1] ^= 0x20;
        kite::ZipFile* zip = kite::ZipFile::createWithBuffer(damaged.data(), damaged.size());
        ASSERT_NE(zip, nullptr);
        ssize_t size = -1;
        EXPECT_EQ(zip->getFileData("assets/sub/b.png", &size), nullptr);
        EXPECT_EQ(size, 0);
        delete zip;
    }

    // A damaged deflate stream fails its inflation or its checksum.
    Bytes deflated = archive;
    std::string text(deflated.begin(), deflated.end());
    // The first match is the name in the entry's local header, which precedes the data; the
    // central directory repeats the name at the archive's end. The 12 added below is the name's
    // length.
    size_t local = text.find("assets/a.png");
    ASSERT_NE(local, std::string::npos);
    deflated[local + 12 + 2] ^= 0xFF; // inside the deflate stream after the name
    kite::ZipFile* zip = kite::ZipFile::createWithBuffer(deflated.data(), deflated.size());
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->getFileData("assets/a.png", static_cast<ssize_t*>(nullptr)), nullptr);
    delete zip;

    EXPECT_EQ(kite::ZipFile::createWithBuffer(archive.data(), 0), nullptr);
    EXPECT_EQ(kite::ZipFile::createWithBuffer(nullptr, 10), nullptr);
    Bytes junk(200, 'j');
    EXPECT_EQ(kite::ZipFile::createWithBuffer(junk.data(), junk.size()), nullptr);
    // With no archive loaded, setting a filter fails and a walk would end at once.
    kite::ZipFile empty;
    EXPECT_FALSE(empty.setFilter(""));
    EXPECT_EQ(empty.getFirstFilename(), "");
}

TEST(ZipMemoryIO, OpenSeekAndRead)
{
    zlib_filefunc_def io;
    kite::fillMemoryFileFunctions(&io);
    // The byte at offset n holds n + 1, which makes the position of each read visible in its
    // result.
    unsigned char area[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    char name[40];
    // The "file name" carries the area itself, as its address and size in hexadecimal separated by
    // a space; 16 bytes are written as "10". A null address or a missing size is refused below.
    std::snprintf(name, sizeof name, "%llx %lx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(area)),
                  static_cast<unsigned long>(sizeof area));

    EXPECT_EQ(io.zopen_file(nullptr, "0 10", ZLIB_FILEFUNC_MODE_READ), nullptr);
    std::string noSize = std::string(name).substr(0, std::string(name).find(' '));
    EXPECT_EQ(io.zopen_file(nullptr, noSize.c_str(), ZLIB_FILEFUNC_MODE_READ), nullptr);

    void* file = io.zopen_file(nullptr, name, ZLIB_FILEFUNC_MODE_READ);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(io.zseek_file(nullptr, file, 4, ZLIB_FILEFUNC_SEEK_SET), 0);
    // Offsets from 0 to 16 are valid, the end included. Offset 17 fails with 1 and leaves the
    // position at 4, so the relative seek by 13 below also comes to 17 and fails. An unknown
    // origin gives -1 instead.
    EXPECT_EQ(io.zseek_file(nullptr, file, 17, ZLIB_FILEFUNC_SEEK_SET), 1);
    EXPECT_EQ(io.ztell_file(nullptr, file), 4);
    EXPECT_EQ(io.zseek_file(nullptr, file, 13, ZLIB_FILEFUNC_SEEK_CUR), 1);
    EXPECT_EQ(io.zseek_file(nullptr, file, 0, 9), -1);
    unsigned char got[8];
    EXPECT_EQ(io.zread_file(nullptr, file, got, 2), 2u);
    EXPECT_EQ(got[0], 5);
    EXPECT_EQ(io.zseek_file(nullptr, file, 16, ZLIB_FILEFUNC_SEEK_SET), 0);
    EXPECT_EQ(io.zread_file(nullptr, file, got, 8), 0u);
    // The offset type is unsigned, so a step back is passed as a wrapped negative: 16 - 3 = 13,
    // leaving three bytes, 14, 15 and 16, for a read that asks for eight.
    EXPECT_EQ(io.zseek_file(nullptr, file, static_cast<uLong>(-3), ZLIB_FILEFUNC_SEEK_END), 0);
    EXPECT_EQ(io.zread_file(nullptr, file, got, 8), 3u);
    EXPECT_EQ(got[2], 16);
    EXPECT_EQ(io.zclose_file(nullptr, file), 0);

    // Opened for creating, the area grows its limit as it is written and
    // seeking past the limit zeroes the gap.
    file = io.zopen_file(nullptr, name, ZLIB_FILEFUNC_MODE_CREATE | ZLIB_FILEFUNC_MODE_WRITE);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(io.zwrite_file(nullptr, file, "ab", 2), 2u);
    // The limit is 2 after the write, so bytes 2 to 5 are zeroed: area[4] loses its 5, while
    // area[7] lies beyond the new limit and keeps its 8.
    EXPECT_EQ(io.zseek_file(nullptr, file, 6, ZLIB_FILEFUNC_SEEK_SET), 0);
    EXPECT_EQ(area[0], 'a');
    EXPECT_EQ(area[4], 0);
    EXPECT_EQ(area[7], 8);
    // Only 16 - 6 = 10 bytes are left in the area, so the write is cut short and returns the count
    // that fitted.
    EXPECT_EQ(io.zwrite_file(nullptr, file, "0123456789xyz", 13), 10u);
    EXPECT_EQ(io.zclose_file(nullptr, file), 0);

    EXPECT_EQ(kite::unzGoToFirstFileWithInfo(nullptr, nullptr, name, sizeof name), UNZ_PARAMERROR);
}
