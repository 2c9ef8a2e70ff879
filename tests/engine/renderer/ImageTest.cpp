// kite::Image: recognition, the decoders over files made by Pillow and by
// hand at test time, premultiplication, and the writers, whose files
// Pillow reads back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../support/FileModes.h"
#include "../../support/RunCommand.h"
#include "../../support/TempFolder.h"
#include "renderer/Image.h"
#include "renderer/PixelFormat.h"
#include "renderer/TIFFMemoryFile.h"

namespace {

using Bytes = std::vector<unsigned char>;
using kite::Image;
using PF = kite::backend::PixelFormat;

// Every fixture, made once for the suite.
const char* const kFixtureScript = R"PY(
import gzip, struct, sys, zlib
from PIL import Image
d = sys.argv[1]

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

# 2-bit grey, 4 x 1: samples 0, 1, 2, 3 packed into one byte.
grey2 = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 1, 2, 0, 0, 0, 0))
         + chunk(b"IDAT", zlib.compress(b"\x00\x1b")) + chunk(b"IEND", b""))
open(d + "/grey2.png", "wb").write(grey2)
open(d + "/grey2.png.gz", "wb").write(gzip.compress(grey2))
# A header claiming 20000 x 20000 RGBA over a few bytes of data.
open(d + "/huge.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 20000, 20000, 8, 6, 0, 0, 0))
                                  + chunk(b"IDAT", zlib.compress(b"\x00" * 1000)) + chunk(b"IEND", b""))

rgba = Image.new("RGBA", (3, 1))
rgba.putdata([(255, 255, 255, 128), (10, 20, 30, 255), (200, 100, 50, 0)])
rgba.save(d + "/rgba8.png")
# Pillow writes no 16-bit RGBA PNG: the same pixels widened to 16 bits, by hand.
rgba16 = b"\x00" + b"".join(struct.pack(">HHHH", *(v * 257 for v in px)) for px in rgba.getdata())
open(d + "/rgba16.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 3, 1, 16, 6, 0, 0, 0))
                                    + chunk(b"IDAT", zlib.compress(rgba16)) + chunk(b"IEND", b""))

palette = Image.new("P", (2, 1))
palette.putpalette([255, 0, 0, 0, 255, 0])
palette.putdata([0, 1])
palette.save(d + "/palette.png", transparency=1)

la = Image.new("LA", (2, 1))
la.putdata([(100, 50), (200, 255)])
la.save(d + "/la.png")

Image.new("L", (8, 8), 128).save(d + "/grey.jpg", quality=95)
Image.new("RGB", (8, 8), (200, 100, 50)).save(d + "/colour.jpg", quality=95)

tiff = Image.new("RGBA", (2, 1))
tiff.putdata([(255, 0, 0, 128), (0, 0, 255, 255)])
tiff.save(d + "/rgba.tif")

webp = Image.new("RGBA", (2, 1))
webp.putdata([(255, 0, 0, 128), (0, 255, 0, 255)])
webp.save(d + "/alpha.webp", lossless=True)
Image.new("RGB", (2, 1), (10, 200, 30)).save(d + "/rgb.webp", lossless=True)
)PY";

// One folder of fixtures serves the whole suite: the Python script fills it once before the first
// test, and the tests read from it through load(). Tests that save images write into the same
// folder, so a new test must pick names that no fixture or other test uses.
class ImageFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder has to exist first: it holds the script itself, and its path is the script's
        // only argument, under which every fixture is written.
        folder = new kite::test::TempFolder;
        bool ok = false;
        const std::string script = folder->write("make.py", kFixtureScript);
        std::string out =
            kite::test::runCommand(std::string(kite::test::python()) + " " + script + " " + folder->path(), &ok);
        ASSERT_TRUE(ok) << out;
    }
    static void TearDownTestSuite()
    {
        delete folder;
        // Cleared so that the static pointer does not dangle once the suite is over.
        folder = nullptr;
    }

    // Decodes a fixture from memory and hands the image to the caller, who must release() it. A
    // failure to decode is recorded but does not stop the test, since gtest's ASSERT macros cannot
    // be used in a function that returns a value; the caller then goes on with an image that holds
    // no decoded picture.
    static Image* load(const std::string& name)
    {
        auto* image = new Image;
        const std::string bytes = kite::test::TempFolder::read(*folder / name);
        EXPECT_FALSE(bytes.empty()) << name;
        if (!image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()), ssize_t(bytes.size()))) {
            ADD_FAILURE() << name << " did not decode";
        }
        return image;
    }

    // Copies the bytes out, so the result can be compared by size and content in one step and does
    // not depend on the image staying alive.
    static Bytes pixels(const Image& image) { return Bytes(image.getData(), image.getData() + image.getDataLen()); }

    // What Pillow reads from a file we wrote: its format, mode and pixel bytes.
    static std::string pillowReads(const std::string& path)
    {
        // The answer is one line of words, such as "PNG RGB 128 128 128 10 20 30": format, mode,
        // then each byte in decimal. The tests check the first two words as a prefix and pass the
        // rest through numbers() with two words skipped.
        bool ok = false;
        const std::string out =
            kite::test::runCommand(std::string(kite::test::python()) +
                                       " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                       "print(im.format, im.mode, *im.tobytes())' " +
                                       path,
                                   &ok);
        EXPECT_TRUE(ok) << out;
        return out;
    }

    static kite::test::TempFolder* folder;
};

// Null until SetUpTestSuite runs, so the fixture folder must not be used from static initialisers.
kite::test::TempFolder* ImageFiles::folder = nullptr;

// Compares byte by byte within a tolerance, for lossy formats and for rounding. The sizes are
// asserted first, as the loop indexes both vectors by the length of the first; that assertion
// leaves only this helper, and the calling test carries on.
void expectNear(const Bytes& actual, const Bytes& expected, int tolerance, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " byte " << i;
}

// Turns the decimal words of a pillowReads() answer into bytes, leaving out the first skipWords
// words: "PNG RGB 128 10" with 2 skipped gives {128, 10}.
Bytes numbers(const std::string& text, size_t skipWords)
{
    Bytes out;
    size_t at = 0;
    for (size_t word = 0; at < text.size(); ++word) {
        const size_t end = text.find_first_of(" \n", at);
        const std::string token = text.substr(at, end - at);
        // Two separators in a row yield an empty token, on which std::stoi would throw; so would
        // the format and mode words, which is why they are skipped before conversion.
        if (word >= skipWords && !token.empty())
            out.push_back(static_cast<unsigned char>(std::stoi(token)));
        // This must come before the step below: npos + 1 wraps to 0, and the loop would start
        // again from the beginning without end.
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return out;
}

} // namespace

TEST(ImageFormat, Recognition)
{
    struct Case {
        const char* what;
        std::string bytes;
        Image::Format format;
    };
    const std::string png = "\x89PNG\r\n\x1A\n";
    // Both are blank headers of 52 bytes, the shortest length accepted here. The version 2 tag
    // sits at offset 44, the version 3 tag at the start.
    std::string pvr2(52, '\0'), pvr3(52, '\0');
    pvr2.replace(44, 4, "PVR!");
    pvr3.replace(0, 4, std::string("PVR\x03", 4));
    // The length is given because the zero bytes would otherwise end the string. From offset 8
    // come four big-endian 16-bit numbers: padded width 8, padded height 4, width 5, height 4.
    // Width 5 rounds up to 8 in blocks of four, so the case that changes byte 9 to 12 has to be
    // refused.
    std::string pkm = std::string("PKM 10\0\0\0\x08\0\x04\0\x05\0\x04", 16);
    // Several cases sit on either side of a length limit: PNG is recognised from 9 bytes but not
    // 8, JPEG from 5 but not 4, WebP from 13 but not 12, PVR from 52 but not 51. A signature with
    // nothing after it is therefore not enough for PNG, JPEG or WebP.
    const Case cases[] = {
        {"PNG signature and one byte", png + "x", Image::Format::PNG},
        {"PNG signature alone", png, Image::Format::UNKNOWN},
        {"JPEG", "\xFF\xD8\xFF\xE0x", Image::Format::JPG},
        {"JPEG too short", "\xFF\xD8\xFF\xE0", Image::Format::UNKNOWN},
        {"TIFF little-endian", std::string("II\x2A\x00x", 5), Image::Format::TIFF},
        {"TIFF big-endian", std::string("MM\x00\x2Ax", 5), Image::Format::TIFF},
        {"WebP", std::string("RIFF\x10\0\0\0WEBPV", 13), Image::Format::WEBP},
        {"WebP too short", std::string("RIFF\x10\0\0\0WEBP", 12), Image::Format::UNKNOWN},
        {"RIFF of something else", std::string("RIFF\x10\0\0\0WAVEV", 13), Image::Format::UNKNOWN},
        {"PVR version 2", pvr2, Image::Format::PVR},
        {"PVR version 3", pvr3, Image::Format::PVR},
        {"PVR tag in 51 bytes", pvr2.substr(0, 51), Image::Format::UNKNOWN},
        {"PKM, width 5 in 8", pkm, Image::Format::ETC},
        {"PKM, width 5 in 12", std::string(pkm).replace(9, 1, "\x0C"), Image::Format::UNKNOWN},
        {"PKM header cut", pkm.substr(0, 15), Image::Format::UNKNOWN},
        {"DDS", "DDS", Image::Format::S3TC},
        {"KTX", "\xABKTX", Image::Format::ATITC},
        {"KTX cut", "\xABKT", Image::Format::UNKNOWN},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(Image::detectFormat(bytes, ssize_t(c.bytes.size())), c.format) << c.what;
    }
    // The claimed length of 100 must not lead to a read through the null pointer.
    EXPECT_EQ(Image::detectFormat(nullptr, 100), Image::Format::UNKNOWN);

    // Nothing decodes from a bare signature, no bytes or a null pointer; the
    // bare signature falls through to the TGA reader, which refuses it.
    Image image;
    EXPECT_FALSE(image.initWithImageData(reinterpret_cast<const unsigned char*>(png.data()), 8));
    EXPECT_EQ(image.getFileType(), Image::Format::UNKNOWN);
    EXPECT_FALSE(Image().initWithImageData(nullptr, 10));
    EXPECT_FALSE(Image().initWithImageData(reinterpret_cast<const unsigned char*>(png.data()), 0));
}

TEST(ImageFormat, NewImageIsEmpty)
{
    Image image;
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getFileType(), Image::Format::UNKNOWN);
    EXPECT_EQ(image.getPixelFormat(), PF::NONE);
    EXPECT_EQ(image.getNumberOfMipmaps(), 0);
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    // A failed initWithImageFile leaves the path empty, unlike initWithImageFileThreadSafe, which
    // keeps the path it was given even when the file is missing (see FromFiles).
    EXPECT_FALSE(image.initWithImageFile("no-such-image-anywhere.png"));
    EXPECT_EQ(image.getFilePath(), "");
}

// Sixteen-bit samples come down to 8 bits: the fixture stores v × 257, whose high byte is v again.
// Two-bit grey is stretched over the full range, samples 0 to 3 becoming 0, 85, 170 and 255. Grey
// with alpha stays straight, so 100 at alpha 50 remains 100. The gzipped file reports PNG, the
// format found inside it.
TEST_F(ImageFiles, PNGPixelFormats)
{
    struct Case {
        const char* file;
        kite::backend::PixelFormat format;
        bool premultiplied;
        Bytes pixels;
    };
    // Premultiplied colour is c × (a + 1) >> 8: opaque pixels keep their
    // colour, transparent ones turn black.
    const Case cases[] = {
        {"rgba16.png", PF::RGBA8888, true, {128, 128, 128, 128, 10, 20, 30, 255, 0, 0, 0, 0}},
        {"rgba8.png", PF::RGBA8888, true, {128, 128, 128, 128, 10, 20, 30, 255, 0, 0, 0, 0}},
        {"palette.png", PF::RGBA8888, true, {255, 0, 0, 255, 0, 0, 0, 0}},
        {"grey2.png", PF::I8, false, {0, 85, 170, 255}},
        {"grey2.png.gz", PF::I8, false, {0, 85, 170, 255}},
        {"la.png", PF::AI88, false, {100, 50, 200, 255}},
    };
    // For the first RGBA pixel the sum is 255 × 129 >> 8 = 128; for the opaque one 10 × 256 >> 8 =
    // 10. The second palette entry is made fully transparent by the fixture, so its green becomes
    // 0.
    for (const Case& c : cases) {
        Image* image = load(c.file);
        EXPECT_EQ(image->getFileType(), Image::Format::PNG) << c.file;
        EXPECT_EQ(image->getPixelFormat(), c.format) << c.file;
        EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied) << c.file;
        EXPECT_EQ(pixels(*image), c.pixels) << c.file;
        EXPECT_FALSE(image->isCompressed());
        image->release();
    }
}

TEST_F(ImageFiles, FromFiles)
{
    const std::string path = *folder / "la.png";
    Image resolved, given;
    ASSERT_TRUE(resolved.initWithImageFile(path));
    EXPECT_EQ(resolved.getFilePath(), path);
    EXPECT_EQ(resolved.getPixelFormat(), PF::AI88);
    ASSERT_TRUE(given.initWithImageFileThreadSafe(path));
    EXPECT_EQ(given.getFilePath(), path);
    // Two pixels of two bytes each, grey and alpha.
    EXPECT_EQ(given.getDataLen(), 4);

    Image missing;
    EXPECT_FALSE(missing.initWithImageFileThreadSafe(*folder / "missing.png"));
    EXPECT_EQ(missing.getFilePath(), *folder / "missing.png");
}

TEST_F(ImageFiles, JPEGTIFFAndWebP)
{
    Image* grey = load("grey.jpg");
    EXPECT_EQ(grey->getFileType(), Image::Format::JPG);
    EXPECT_EQ(grey->getPixelFormat(), PF::I8);
    // An 8 × 8 picture with one byte a pixel gives 64 bytes; JPEG is lossy, hence the tolerance.
    expectNear(pixels(*grey), Bytes(64, 128), 2, "grey JPEG");
    grey->release();

    Image* colour = load("colour.jpg");
    EXPECT_EQ(colour->getPixelFormat(), PF::RGB888);
    Bytes expected;
    for (int i = 0; i < 64; ++i)
        expected.insert(expected.end(), {200, 100, 50});
    expectNear(pixels(*colour), expected, 4, "colour JPEG");
    colour->release();

    Image* tiff = load("rgba.tif");
    EXPECT_EQ(tiff->getFileType(), Image::Format::TIFF);
    EXPECT_EQ(tiff->getPixelFormat(), PF::RGBA8888);
    EXPECT_TRUE(tiff->hasPremultipliedAlpha());
    // Red 255 at alpha 128 premultiplies to 128. The tolerance of 1 allows for a different
    // rounding in the decoder, here and for WebP below.
    expectNear(pixels(*tiff), {128, 0, 0, 128, 0, 0, 255, 255}, 1, "TIFF");
    tiff->release();

    Image* alpha = load("alpha.webp");
    EXPECT_EQ(alpha->getFileType(), Image::Format::WEBP);
    EXPECT_EQ(alpha->getPixelFormat(), PF::RGBA8888);
    EXPECT_TRUE(alpha->hasPremultipliedAlpha());
    expectNear(pixels(*alpha), {128, 0, 0, 128, 0, 255, 0, 255}, 1, "WebP with alpha");
    alpha->release();

    Image* rgb = load("rgb.webp");
    EXPECT_EQ(rgb->getPixelFormat(), PF::RGB888);
    EXPECT_FALSE(rgb->hasPremultipliedAlpha());
    EXPECT_EQ(pixels(*rgb), (Bytes{10, 200, 30, 10, 200, 30}));
    rgb->release();
}

TEST_F(ImageFiles, CorruptFilesFail)
{
    // The header promises 20000 × 20000 × 4 = 1,600,000,000 bytes, while the data unpacks to 1000.
    // Loading has to fail and leave no buffer behind.
    Image huge;
    const std::string hugeBytes = kite::test::TempFolder::read(*folder / "huge.png");
    EXPECT_FALSE(
        huge.initWithImageData(reinterpret_cast<const unsigned char*>(hugeBytes.data()), ssize_t(hugeBytes.size())));
    EXPECT_EQ(huge.getData(), nullptr);

    for (const char* name : {"rgba8.png", "colour.jpg", "rgba.tif", "alpha.webp"}) {
        std::string bytes = kite::test::TempFolder::read(*folder / name);
        // Twenty bytes are still enough for each of these signatures to be recognised, so the
        // failure has to come from the format's own decoder running out of data.
        for (size_t keep : {bytes.size() / 2, size_t(20)}) {
            Image image;
            // The whole file is still in memory behind the cut, so the length passed is all that
            // tells the decoder where to stop.
            EXPECT_FALSE(image.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()), ssize_t(keep)))
                << name << " cut to " << keep;
            EXPECT_EQ(image.getData(), nullptr) << name;
        }
    }
}

namespace {

// Builds a TGA file: an 18-byte header followed by the body as given. Width and height fill only
// the low byte of their 16-bit fields, so neither may exceed 255.
Bytes tga(unsigned char type, int width, int height, unsigned char depth, unsigned char descriptor, const Bytes& body)
{
    // Reserved before it is filled, which keeps GCC's optimiser free of
    // false bounds warnings on the append.
    Bytes file;
    file.reserve(18 + body.size());
    // The new bytes are zero, which means no identification text and no colour map, so the pixels
    // start right after the header.
    file.resize(18);
    file[2] = type;
    file[12] = static_cast<unsigned char>(width);
    file[14] = static_cast<unsigned char>(height);
    file[16] = depth;
    file[17] = descriptor;
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

} // namespace

TEST(ImageTGA, PixelFormats)
{
    struct Case {
        const char* what;
        Bytes file;
        bool decodes;
        kite::backend::PixelFormat format;
        Bytes pixels;
    };
    // TGA stores blue first, so {1, 2, 3} reads as {3, 2, 1}. In the run-length case 0x81 has the
    // run bit set and a count of 1 + 1 = 2 pixels. The 16-bit pixels are little-endian with five
    // bits a colour: 0x7C00 is full red with its alpha bit clear, 0x801F full blue with it set.
    // The descriptor's low bits count the alpha bits; when they are 0, the pixel comes out opaque.
    // The clear-alpha red keeps its 255, so nothing is premultiplied here.
    const Case cases[] = {
        {"24-bit", tga(2, 1, 1, 24, 0, {1, 2, 3}), true, PF::RGB888, {3, 2, 1}},
        {"32-bit run-length", tga(10, 2, 1, 32, 8, {0x81, 1, 2, 3, 4}), true, PF::RGBA8888, {3, 2, 1, 4, 3, 2, 1, 4}},
        {"16-bit with an alpha bit",
         tga(2, 2, 1, 16, 1, {0x00, 0x7C, 0x1F, 0x80}),
         true,
         PF::RGBA8888,
         {255, 0, 0, 0, 0, 0, 255, 255}},
        {"16-bit without alpha", tga(2, 1, 1, 16, 0, {0x00, 0x7C}), true, PF::RGBA8888, {255, 0, 0, 255}},
        {"8-bit grey", tga(3, 2, 1, 8, 0, {7, 9}), true, PF::I8, {7, 9}},
        {"16-bit grey", tga(3, 1, 1, 16, 0, {7, 9}), false, PF::NONE, {}},
        {"8-bit true colour", tga(2, 1, 1, 8, 0, {7}), false, PF::NONE, {}},
    };
    for (const Case& c : cases) {
        Image image;
        ASSERT_EQ(image.initWithImageData(c.file.data(), ssize_t(c.file.size())), c.decodes) << c.what;
        // A refused file has no pixels or format to compare.
        if (!c.decodes)
            continue;
        // The TGA reader is the fallback for data whose signature is not recognised, so this type
        // is reported only after it has decoded the file.
        EXPECT_EQ(image.getFileType(), Image::Format::TGA) << c.what;
        EXPECT_EQ(image.getPixelFormat(), c.format) << c.what;
        EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()), c.pixels) << c.what;
    }
}

TEST(ImagePremultiply, RawPixels)
{
    // Four RGBA pixels. The last shows the rounding down at low alpha: 5 × 2 >> 8 = 0, while its
    // alpha stays 1.
    const Bytes raw = {255, 255, 255, 128, 10, 20, 30, 255, 200, 100, 50, 0, 3, 4, 5, 1};
    Image image;
    ASSERT_TRUE(image.initWithRawData(raw.data(), 16, 2, 2, 8, false));
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    // Raw pixels are taken as they come, with the last argument above saying they are straight, so
    // the conversion has to be asked for.
    image.premultiplyAlpha();
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ(Bytes(image.getData(), image.getData() + 16),
              (Bytes{128, 128, 128, 128, 10, 20, 30, 255, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(image.getBitPerPixel(), 32);
    EXPECT_TRUE(image.hasAlpha());
    // Refused in turn: a width of zero, a negative height, and 15 bytes where 2 × 2 × 4 = 16 are
    // needed.
    EXPECT_FALSE(Image().initWithRawData(raw.data(), 16, 0, 2, 8, false));
    EXPECT_FALSE(Image().initWithRawData(raw.data(), 16, 2, -2, 8, false));
    EXPECT_FALSE(Image().initWithRawData(raw.data(), 15, 2, 2, 8, false));
}

// A translucent PNG loaded (and so premultiplied) and saved again keeps its
// straight colours; the to-RGB flag drops alpha; JPEG is chosen by the
// extension in any case.
TEST_F(ImageFiles, SavedFilesReadBackByPillow)
{
    Image* image = load("rgba8.png");
    const std::string png = *folder / "saved.png";
    ASSERT_TRUE(image->saveToFile(png, false));
    const std::string straight = pillowReads(png);
    EXPECT_EQ(straight.substr(0, 9), "PNG RGBA ");
    // The image holds 128 at alpha 128, and the writer divides the alpha back out to reach 255.
    // The third pixel had alpha 0, so its colour was lost on loading and reads as black, not as
    // the original 200, 100, 50.
    expectNear(numbers(straight, 2), {255, 255, 255, 128, 10, 20, 30, 255, 0, 0, 0, 0}, 1, "RGBA PNG");

    const std::string rgbPng = *folder / "saved-rgb.png";
    ASSERT_TRUE(image->saveToFile(rgbPng, true));
    const std::string rgb = pillowReads(rgbPng);
    EXPECT_EQ(rgb.substr(0, 8), "PNG RGB ");
    // Dropping alpha keeps the premultiplied colours, 128 and not 255. It also shows that the save
    // before this one did not change the pixels held by the image.
    EXPECT_EQ(numbers(rgb, 2), (Bytes{128, 128, 128, 10, 20, 30, 0, 0, 0}));

    const std::string jpg = *folder / "saved.JPG";
    ASSERT_TRUE(image->saveToFile(jpg, false));
    const std::string jpeg = pillowReads(jpg);
    EXPECT_EQ(jpeg.substr(0, 9), "JPEG RGB ");
    // JPEG has no alpha, so the file is RGB although the flag was false. The wide tolerance is for
    // three very different neighbouring pixels, which lossy compression smears together.
    expectNear(numbers(jpeg, 2), {128, 128, 128, 10, 20, 30, 0, 0, 0}, 24, "JPEG");

    // Neither ".jpeg" nor a name without an extension selects a writer, and a missing folder is
    // not created.
    EXPECT_FALSE(image->saveToFile(*folder / "saved.jpeg", false));
    EXPECT_FALSE(image->saveToFile(*folder / "saved", false));
    EXPECT_FALSE(image->saveToFile(*folder / "no-such-folder/saved.png", false));
    image->release();

    // Only RGBA8888 and RGB888 images are written.
    Image* grey = load("grey2.png");
    EXPECT_FALSE(grey->saveToFile(*folder / "grey.png", false));
    grey->release();

    const Bytes opaque = {10, 20, 30, 255, 40, 50, 60, 255};
    Image raw;
    ASSERT_TRUE(raw.initWithRawData(opaque.data(), 8, 2, 1, 8, false));
    ASSERT_TRUE(raw.saveToFile(*folder / "raw.png", false));
    // At alpha 255 straight and premultiplied colours are the same, so the bytes must come back
    // exactly.
    EXPECT_EQ(numbers(pillowReads(*folder / "raw.png"), 2), opaque);
}

// A saved image is its owner's (0600 under any umask) and never written
// through a link at its name: placed without replacing, the link stays and
// nothing is written; replacing, the link itself goes, its target unchanged.
TEST_F(ImageFiles, SavedImagesNeverWriteThroughALinkAtTheirName)
{
    // With a umask of 0 the system strips no permission bits, so the 0600 checked below has to be
    // set by the saving code itself.
    const kite::test::ScopedUmask permissive(0);
    Image* image = load("rgba8.png");
    const std::string outside = folder->write("outside.txt", "text outside");
    // Both writers, PNG and JPEG, go through the same steps against one shared link target.
    for (const char* name : {"shot.png", "shot.jpg"}) {
        SCOPED_TRACE(name);
        const std::string path = *folder / name;
        ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0);
        EXPECT_FALSE(image->saveToFile(path, true, kite::FilePlacing::withoutReplacing));
        EXPECT_TRUE(std::filesystem::is_symlink(path));
        // Without the third argument the save replaces what is at the name. The link left by the
        // refused save is still there, which makes this the replacing case.
        ASSERT_TRUE(image->saveToFile(path, true));
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_EQ(kite::test::permissionBits(path), kite::test::FileMode(0600));
        EXPECT_EQ(kite::test::TempFolder::read(outside), "text outside");
    }
    image->release();
}

// libtiff's seeks: from the start, the current offset or the end (size plus
// the offset, as lseek), never outside 0 to size.
TEST(ImageTIFF, SeekFollowsLseek)
{
    struct Case {
        int64_t offset;
        int whence;
        int64_t result;
        uint64_t after;
    };
    // Each case starts at offset 4 of 10 bytes: -3 from the end gives 10 - 3 = 7, and -4 from the
    // current offset gives 0. Landing on 10, the end itself, is allowed. A refused seek returns -1
    // and leaves the offset at 4. INT64_MAX added to 4 would overflow, so it has to be refused
    // before the sum can wrap.
    const Case cases[] = {
        {-3, SEEK_END, 7, 7},   {0, SEEK_END, 10, 10}, {1, SEEK_END, -1, 4},         {-11, SEEK_END, -1, 4},
        {10, SEEK_SET, 10, 10}, {11, SEEK_SET, -1, 4}, {-1, SEEK_SET, -1, 4},        {3, SEEK_CUR, 7, 7},
        {-4, SEEK_CUR, 0, 0},   {-5, SEEK_CUR, -1, 4}, {INT64_MAX, SEEK_CUR, -1, 4},
    };
    const unsigned char bytes[10] = {};
    for (const Case& c : cases) {
        // Made anew for every case, since a successful seek moves the offset.
        kite::TIFFMemoryFile file{bytes, sizeof bytes, 4};
        EXPECT_EQ(file.seek(c.offset, c.whence), c.result) << c.offset << " from " << c.whence;
        EXPECT_EQ(file.offset, c.after) << c.offset << " from " << c.whence;
    }
}
