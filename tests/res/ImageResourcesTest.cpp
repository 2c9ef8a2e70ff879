// The images the program loads are drawn as SVG sources and rendered into
// the build tree's resource root; res-src/images.txt lists them. These tests
// keep the list, the sources, the rendered files and the application's own
// image names in step.
#include <gtest/gtest.h>

#include <png.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ListedImage {
    std::string name;   // file name as the program loads it
    std::string folder; // folder under the resource root
    int width = 0;
    int height = 0;
    bool white = false; // tinted at run time, so it holds white pixels only
};

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PixelSize& size) { return out << size.width << "x" << size.height; }

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fs::path sourceDir = KITE_SOURCE_DIR;
const fs::path resourceRoot = SCOUT_RESOURCE_ROOT;

std::vector<ListedImage> readImageList()
{
    std::vector<ListedImage> images;
    std::istringstream lines(readFile(sourceDir / "res-src/images.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        ListedImage image;
        std::string size, tint;
        std::getline(fields, image.name, '\t');
        std::getline(fields, image.folder, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, tint, '\t');
        EXPECT_EQ(std::sscanf(size.c_str(), "%dx%d", &image.width, &image.height), 2) << line;
        EXPECT_TRUE(tint == "white" || tint == "colour") << line;
        image.white = tint == "white";
        images.push_back(image);
    }
    return images;
}

// The value of a whole-number attribute inside one tag, 0 when absent.
int attributeNumber(const std::string& tag, const std::string& name)
{
    for (size_t at = tag.find(name + "=\""); at != std::string::npos; at = tag.find(name + "=\"", at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1])))
            continue;
        return std::atoi(tag.c_str() + at + name.size() + 2);
    }
    return 0;
}

// The width and height attributes of the root element; {0, 0} when absent.
PixelSize svgDeclaredSize(const std::string& svg)
{
    size_t start = svg.find("<svg");
    while (start != std::string::npos && start + 4 < svg.size() &&
           !std::isspace(static_cast<unsigned char>(svg[start + 4])))
        start = svg.find("<svg", start + 1);
    if (start == std::string::npos)
        return {};
    const std::string tag = svg.substr(start, svg.find('>', start) - start);
    return {attributeNumber(tag, "width"), attributeNumber(tag, "height")};
}

// The RGBA pixels of a PNG file; empty when it cannot be read.
std::vector<png_byte> readRgba(const fs::path& path, PixelSize& size)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    size = {static_cast<int>(image.width), static_cast<int>(image.height)};
    return pixels;
}

// Image file names quoted in a source text ("PeakIcon.png",
// "res/pdf/varnel_logo.png"); a bare extension is the tail of a built name.
std::vector<std::string> quotedImageNames(const std::string& source)
{
    static const std::string extension = ".png\"";
    std::vector<std::string> names;
    for (size_t at = source.find(extension); at != std::string::npos; at = source.find(extension, at + 1)) {
        size_t open = at;
        while (open > 0 && source[open - 1] != '"' && source[open - 1] != '\n' && source[open - 1] != '\\')
            --open;
        if (open > 0 && source[open - 1] == '"')
            names.push_back(source.substr(open, at + extension.size() - 1 - open));
    }
    return names;
}

TEST(ImageResources, SvgSizeAndSourceScan)
{
    EXPECT_EQ(
        svgDeclaredSize(
            R"(<?xml version="1.0"?><svg xmlns="x" width="90" height="75" viewBox="0 0 9 7"><rect width="3" height="4"/></svg>)"),
        (PixelSize{90, 75}));
    EXPECT_EQ(svgDeclaredSize(R"(<svg width="12px" height="48px">)"), (PixelSize{12, 48}));
    EXPECT_EQ(svgDeclaredSize(R"(<svg viewBox="0 0 10 10"><rect width="3" height="4"/></svg>)"), (PixelSize{}));

    const auto names =
        quotedImageNames(R"(create("PeakIcon.png"); load("res/pdf/varnel_logo.png"); name + ".png"; "a.svg";)"
                         "\"not\nan image.png\"");
    EXPECT_EQ(names, (std::vector<std::string>{"PeakIcon.png", "res/pdf/varnel_logo.png", ".png"}));
}

// Every listed image has its SVG source declaring the listed size, and the
// build rendered it at that size; no name is listed twice and every SVG
// source is listed.
TEST(ImageResources, ListedImagesAreBuiltAtTheirDeclaredSize)
{
    const auto images = readImageList();
    ASSERT_FALSE(images.empty());
    std::set<std::string> seen;
    for (const ListedImage& image : images) {
        SCOPED_TRACE(image.name);
        EXPECT_TRUE(seen.insert(image.folder + "/" + image.name).second) << "listed twice";
        const fs::path svgPath = sourceDir / "res-src" / (fs::path(image.name).stem().string() + ".svg");
        ASSERT_TRUE(fs::exists(svgPath)) << svgPath;
        const PixelSize declared = svgDeclaredSize(readFile(svgPath));
        EXPECT_EQ(declared, (PixelSize{image.width, image.height})) << "list and SVG disagree";

        PixelSize rendered;
        const auto pixels = readRgba(resourceRoot / image.folder / image.name, rendered);
        ASSERT_FALSE(pixels.empty()) << "not built: " << resourceRoot / image.folder / image.name;
        EXPECT_EQ(rendered, declared);
    }

    // A drawing left out of the list is never rendered.
    std::set<std::string> listedStems;
    for (const ListedImage& image : images)
        listedStems.insert(fs::path(image.name).stem().string());
    for (const auto& entry : fs::directory_iterator(sourceDir / "res-src")) {
        if (entry.path().extension() == ".svg") {
            EXPECT_TRUE(listedStems.count(entry.path().stem().string()))
                << entry.path().filename() << " is not in images.txt";
        }
    }
}

// An image the program tints must be white wherever it is not transparent,
// or the tint comes out darker or off-colour.
TEST(ImageResources, TintedImagesAreWhite)
{
    for (const ListedImage& image : readImageList()) {
        if (!image.white)
            continue;
        PixelSize size;
        const auto pixels = readRgba(resourceRoot / image.folder / image.name, size);
        ASSERT_FALSE(pixels.empty()) << image.name;
        size_t coloured = 0, opaque = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            if (pixels[i + 3] == 0)
                continue;
            ++opaque;
            if (pixels[i] < 250 || pixels[i + 1] < 250 || pixels[i + 2] < 250)
                ++coloured;
        }
        EXPECT_GT(opaque, 0u) << image.name << " is empty";
        EXPECT_EQ(coloured, 0u) << image.name << " has pixels that are not white";
    }
}

// Every image name the application quotes is a built resource, found the
// way the program finds it: through the search paths "res/desktop/sd" and
// "res", or as a path from the folder that holds res/.
TEST(ImageResources, ApplicationLoadsOnlyBuiltImages)
{
    // Written by the program itself at run time, not shipped.
    const std::set<std::string> madeAtRunTime = {"__TMP.png"};
    std::map<std::string, std::string> uses;
    for (const auto& entry : fs::recursive_directory_iterator(sourceDir / "app")) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        for (const std::string& name : quotedImageNames(readFile(entry.path())))
            uses.emplace(name, entry.path().filename().string());
    }
    for (const auto& [name, where] : uses) {
        if (name == ".png" || madeAtRunTime.count(name))
            continue;
        const bool found = fs::exists(resourceRoot / "desktop/sd" / name) || fs::exists(resourceRoot / name) ||
                           fs::exists(resourceRoot.parent_path() / name);
        EXPECT_TRUE(found) << name << " (" << where << ") is not among the built images";
    }
}

} // namespace
