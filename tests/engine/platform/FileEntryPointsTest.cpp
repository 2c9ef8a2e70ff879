// The file forms of the SAX front end, the archives and the TGA reader, on
// fixtures written by Python at test time.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../support/RunCommand.h"
#include "platform/FileUtils.h"
#include "platform/SAXParser.h"
#include "platform/TGA.h"
#include "platform/ZipUtils.h"

namespace {

// Makes one temporary folder of fixtures for the whole suite. The tests only read from it, so
// their order does not matter.
class FileFixtures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kite-files-XXXXXX";
        dir = std::string(mkdtemp(pattern)) + "/";
        // The script is passed to the shell between single quotes, so it must not contain one
        // itself. The raw string leaves the backslash escapes for Python to interpret.
        const std::string script = R"PY(
import gzip, zipfile, zlib, sys
from PIL import Image
d = sys.argv[1]
data = bytes(((i * 31 + i // 1000) & 0xFF) for i in range(524288))
whole = gzip.compress(data)
open(d + "big.gz", "wb").write(whole)
open(d + "cut.gz", "wb").write(whole[: len(whole) // 2])
body = zlib.compress(b"ccz payload" * 10)
open(d + "plain.ccz", "wb").write(b"CCZ!\x00\x00\x00\x01\x00\x00\x00\x00" + (110).to_bytes(4, "big") + body)
with zipfile.ZipFile(d + "a.zip", "w") as z:
    z.writestr("assets/", b"")
    z.writestr("assets/a.png", b"A" * 100, zipfile.ZIP_DEFLATED)
    z.writestr("assets/sub/b.png", b"bee", zipfile.ZIP_STORED)
    z.writestr("assets/sub/c.png", b"sea", zipfile.ZIP_DEFLATED)
    z.writestr("res/x.txt", b"x")
Image.new("RGB", (2, 2), (10, 20, 30)).save(d + "small.tga")
open(d + "doc.xml", "w").write("<r k=\"v\"><i>text</i></r>")
open(d + "empty.xml", "w").write("")
)PY";
        bool ok = false;
        // Standard error is merged into the output so that a Python traceback shows up in the
        // assertion message.
        std::string out =
            kite::test::runCommand(std::string(kite::test::python()) + " -c '" + script + "' " + dir + " 2>&1", &ok);
        ASSERT_TRUE(ok) << out;
    }
    static void TearDownTestSuite() { kite::test::runCommand("rm -rf " + dir); }
    static std::string file(const char* name) { return dir + name; }
    static std::string dir;
};
std::string FileFixtures::dir;

class ElementRecorder : public kite::SAXDelegator {
public:
    std::vector<std::string> events;
    void startElement(void*, const char* name, const char**) override
    {
        events.push_back(std::string("start ") + name);
    }
    void endElement(void*, const char* name) override { events.push_back(std::string("end ") + name); }
    // The text comes with a length, so exactly that many characters are copied without relying on
    // a terminator.
    void characters(void*, const char* text, size_t length) override { events.emplace_back(text, length); }
};

} // namespace

TEST_F(FileFixtures, GzipFiles)
{
    unsigned char* out = nullptr;
    // Asserted, not just expected, because the next line reads from the buffer.
    ASSERT_EQ(kite::ZipUtils::inflateGZipFile(file("big.gz").c_str(), &out), 524288);
    // The fixture's byte i is (i * 31 + i / 1000) mod 256, so byte 1000 is 31001 mod 256, which is
    // 25.
    EXPECT_EQ(out[1000], static_cast<unsigned char>((1000 * 31 + 1) & 0xFF));
    std::free(out);
    // A stream cut in half gives -1 and no partial data. The pointer still holds the freed address
    // here, so the null check below proves that the failing call resets it.
    EXPECT_EQ(kite::ZipUtils::inflateGZipFile(file("cut.gz").c_str(), &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(kite::ZipUtils::inflateGZipFile(file("missing.gz").c_str(), &out), -1);
    EXPECT_TRUE(kite::ZipUtils::isGZipFile(file("big.gz").c_str()));
    EXPECT_FALSE(kite::ZipUtils::isGZipFile(file("plain.ccz").c_str()));
    EXPECT_FALSE(kite::ZipUtils::isGZipFile(file("missing.gz").c_str()));
}

TEST_F(FileFixtures, CCZFiles)
{
    unsigned char* out = nullptr;
    // The body is the 11-character text repeated ten times, hence 110 bytes.
    ASSERT_EQ(kite::ZipUtils::inflateCCZFile(file("plain.ccz").c_str(), &out), 110);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 11), "ccz payload");
    std::free(out);
    EXPECT_TRUE(kite::ZipUtils::isCCZFile(file("plain.ccz").c_str()));
    EXPECT_FALSE(kite::ZipUtils::isCCZFile(file("big.gz").c_str()));
    EXPECT_EQ(kite::ZipUtils::inflateCCZFile(file("missing.ccz").c_str(), &out), -1);
    EXPECT_EQ(out, nullptr);
}

TEST_F(FileFixtures, ZipOnDisk)
{
    kite::ZipFile zip(file("a.zip"));
    // Only direct children are listed, relative to the folder. The folder's own entry becomes the
    // empty name, and "sub/" appears once although two files lie below it and it has no entry of
    // its own.
    EXPECT_EQ(zip.listFiles("assets"), (std::vector<std::string>{"", "a.png", "sub/"}));
    std::string text;
    kite::ResizableBufferAdapter<std::string> adapter(&text);
    ASSERT_TRUE(zip.getFileData("assets/sub/c.png", &adapter));
    EXPECT_EQ(text, "sea");
    EXPECT_FALSE(zip.getFileData("nothing", &adapter));

    // With a filter, entries outside the prefix are treated as absent even though the archive
    // holds them.
    kite::ZipFile filtered(file("a.zip"), "res/");
    EXPECT_TRUE(filtered.fileExists("res/x.txt"));
    EXPECT_FALSE(filtered.fileExists("assets/a.png"));

    kite::ZipFile missing(file("missing.zip"));
    EXPECT_FALSE(missing.fileExists("res/x.txt"));
    EXPECT_FALSE(missing.setFilter(""));
}

TEST_F(FileFixtures, TgaAndXmlFiles)
{
    kite::TGAImage* image = kite::tgaLoadFile(file("small.tga").c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->status, kite::TGA_OK);
    // TGA stores pixels as blue, green, red. Finding 10 first and 30 third shows that the loader
    // hands them out in red, green, blue order.
    EXPECT_EQ(image->imageData[0], 10);
    EXPECT_EQ(image->imageData[2], 30);
    kite::tgaDestroy(image);
    EXPECT_EQ(kite::tgaLoadFile(file("missing.tga").c_str()), nullptr);

    ElementRecorder recorder;
    kite::SAXReader reader;
    reader.setDelegator(&recorder);
    EXPECT_TRUE(reader.parse(file("doc.xml")));
    // The attribute k leaves no trace because the recorder ignores the attribute list.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start r", "start i", "text", "end i", "end r"}));
    // Cleared so that the final check covers just the two failing parses.
    recorder.events.clear();
    EXPECT_FALSE(reader.parse(file("missing.xml")));
    EXPECT_FALSE(reader.parse(file("empty.xml")));
    EXPECT_TRUE(recorder.events.empty());
}
