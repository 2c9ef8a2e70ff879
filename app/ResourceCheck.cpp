#include "ResourceCheck.h"

#include "2d/FontFreeType.h"
#include "base/Data.h"
#include "controller/DemoFiles.h"
#include "platform/FileUtilsApple.h"
#include "protocols/AccessoryProtocol.h"
#include "protocols/FamilyProtocols.h"
#include "renderer/Image.h"
#include "services/AppFiles.h"
#include "services/ListedImages.h"
#include "services/Localization.h"
#include "ui/views/common/ShaderFiles.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

constexpr int demoScenarios = 4; // none, Wi-Fi, DECT, DSSS: the scenarios with files of their own
constexpr int subGhzRegions = 8;

std::vector<std::string> demoPacketFiles()
{
    std::vector<std::string> files;
    for (int model = 0; const DemoModel* demo = demoModelFor(model); ++model) {
        files.push_back(demoDiscoverFile(*demo));
        files.push_back(demoSettingsFile(*demo));
    }
    return files;
}

constexpr kite::Language checkedLanguages[] = {kite::Language::ENGLISH, kite::Language::JAPANESE};

std::vector<std::string> localisationFiles()
{
    std::vector<std::string> files;
    for (const kite::Language language : checkedLanguages)
        files.push_back(Localization::fileNameFor(language));
    return files;
}

std::vector<std::string> interfaceFonts() { return {regularFontPath, boldFontPath}; }

// A shader file with the stage its source is for.
struct ShaderFile {
    std::string name;
    kite::backend::ShaderStage stage;
};

std::vector<ShaderFile> viewShaders()
{
    std::vector<ShaderFile> files;
    for (const ShaderPair& pair : viewShaderFiles) {
        files.push_back({pair.vertex, kite::backend::ShaderStage::VERTEX});
        files.push_back({pair.fragment, kite::backend::ShaderStage::FRAGMENT});
    }
    return files;
}

std::vector<std::string> shaderFiles()
{
    std::vector<std::string> names;
    for (const ShaderFile& file : viewShaders())
        names.push_back(file.name);
    return names;
}

// Every kind of resource the program needs, with the files that stand for
// it.
struct ResourceKind {
    const LaunchLine* name;
    std::vector<std::string> (*files)();
};

constexpr ResourceKind requiredResources[] = {
    {&launch_lines::resourceDemoPacketFiles, demoPacketFiles},
    {&launch_lines::resourceLocalisationFiles, localisationFiles},
    {&launch_lines::resourceInterfaceFonts, interfaceFonts},
    {&launch_lines::resourceShaders, shaderFiles},
};

std::vector<std::string> damagedImages()
{
    std::vector<std::string> damaged;
    for (const ListedImage& listed : listedImages()) {
        const std::string file = std::string(listed.folder) + "/" + listed.file;
        const std::string path = kite::FileUtils::getInstance()->fullPathForFilename(file);
        auto* image = new kite::Image;
        if (path.empty() || !image->initWithImageFile(path))
            damaged.push_back(file);
        image->release();
    }
    return damaged;
}

// Every demo file a model may play, with the bytes the demo feeds at a time
// (0: the whole file at once).
struct DemoFile {
    std::string name;
    unsigned chunk;
};

std::vector<DemoFile> playedFiles(const DemoModel& model)
{
    std::vector<DemoFile> files = {{demoSettingsFile(model), 0}, {demoSsidFile(model), 0}};
    for (const BandSlot band : {BandSlot::Ghz2p4, BandSlot::Ghz5, BandSlot::Ghz6})
        if (const unsigned chunk = demoChunkFor(model, band))
            for (int scenario = 0; scenario < demoScenarios; ++scenario)
                files.push_back({demoSpectrumFile(model, band, scenario, 0), chunk});
    for (int region = 0; region < subGhzRegions; ++region)
        files.push_back({demoSpectrumFile(model, BandSlot::SubGhz, 0, region), demoSubGhzChunk});
    if (model.powerChunk != 0)
        for (int scenario = 0; scenario < demoScenarios; ++scenario)
            files.push_back({demoPowerFile(model, scenario), model.powerChunk});
    return files;
}

// Whether the bytes start with a whole packet of the family, as every demo
// file the build writes does, and hold a chunk's worth at least. Random
// bytes almost never start with the sync byte and a type and length the
// family sends.
bool holdsAWholePacket(const kite::Data& data, unsigned chunk, const AccessoryProtocol& protocol)
{
    const auto size = static_cast<unsigned>(data.getSize());
    if (data.isNull() || size == 0 || size < chunk)
        return false;
    const int length = protocol.getFrameLength(data.getBytes(), size);
    return length > 0 && static_cast<unsigned>(length) <= size;
}

// The demo files there are that the demo would play as nothing: for each
// model its discover reply (which names the family) and then every file of
// its own that is there.
std::vector<std::string> demoFilesWithoutPackets()
{
    kite::FileUtils* fileUtils = kite::FileUtils::getInstance();
    std::vector<std::string> damaged;
    for (int index = 0; const DemoModel* model = demoModelFor(index); ++index) {
        const std::string discover = demoDiscoverFile(*model);
        if (!fileUtils->isFileExist(discover))
            continue;
        const kite::Data reply = fileUtils->getDataFromFile(discover);
        const std::unique_ptr<AccessoryProtocol> protocol =
            reply.getSize() > 2 ? createFamilyProtocol(reply.getBytes()[2]) : nullptr;
        if (!protocol || !holdsAWholePacket(reply, 0, *protocol)) {
            damaged.push_back(discover);
            continue;
        }
        for (const DemoFile& file : playedFiles(*model))
            if (!file.name.empty() && fileUtils->isFileExist(file.name) &&
                !holdsAWholePacket(fileUtils->getDataFromFile(file.name), file.chunk, *protocol))
                damaged.push_back(file.name);
    }
    return damaged;
}

// A cut or malformed localisation file gives no texts at all: every label
// shows its key.
std::vector<std::string> unreadableLocalisations()
{
    std::vector<std::string> damaged;
    for (const kite::Language language : checkedLanguages) {
        const std::string file = Localization::fileNameFor(language);
        if (kite::FileUtils::getInstance()->isFileExist(file) && !Localization(language).hasTexts())
            damaged.push_back(file);
    }
    return damaged;
}

// A font FreeType cannot open makes every label in it draw nothing.
std::vector<std::string> unreadableFonts()
{
    std::vector<std::string> damaged;
    for (const std::string& font : interfaceFonts())
        if (kite::FileUtils::getInstance()->isFileExist(font) && !kite::FontFreeType::canOpen(font))
            damaged.push_back(font);
    return damaged;
}

// A shader that does not translate leaves its view blank. Judged by the
// window's device; without one nothing is judged.
std::vector<std::string> shadersThatDoNotTranslate()
{
    kite::FileUtils* fileUtils = kite::FileUtils::getInstance();
    std::vector<std::string> damaged;
    for (const ShaderFile& file : viewShaders())
        if (fileUtils->isFileExist(file.name) &&
            !shaderTranslationFailure(file.stage, fileUtils->getStringFromFile(file.name)).empty())
            damaged.push_back(file.name);
    return damaged;
}

// Resources that are there but unusable, each file named.
struct DamageCheck {
    const LaunchLine* name;
    std::vector<std::string> (*damaged)();
};

constexpr DamageCheck damageChecks[] = {
    {&launch_lines::damagedImages, damagedImages},
    {&launch_lines::damagedDemoFiles, demoFilesWithoutPackets},
    {&launch_lines::damagedLocalisations, unreadableLocalisations},
    {&launch_lines::damagedFonts, unreadableFonts},
    {&launch_lines::damagedShaders, shadersThatDoNotTranslate},
};

std::string joined(const std::vector<std::string>& files)
{
    std::string text;
    for (const std::string& file : files)
        text += (text.empty() ? "" : ", ") + file;
    return text;
}

// Where the resources were looked for: in place of every other line when
// there is no resource folder at all (each of them would only say that
// everything is missing), else after them.
LaunchNotice resourcePlaces(const std::string& root, bool rootExists)
{
    const kite::FileUtilsApple::ResourcePlaces places = kite::FileUtilsApple::resourcePlaces();
    if (!places.named.empty())
        return rootExists ? LaunchNotice{&launch_lines::resourcesReadFromNamed, {root}}
                          : LaunchNotice{&launch_lines::resourceFolderNamedMissing,
                                         {places.named, places.beside, places.installed}};
    return rootExists ? LaunchNotice{&launch_lines::resourcesReadFrom, {root, places.beside, places.installed}}
                      : LaunchNotice{&launch_lines::resourceFolderMissing, {places.beside, places.installed}};
}

} // namespace

std::vector<LaunchNotice> missingResources()
{
    kite::FileUtils* fileUtils = kite::FileUtils::getInstance();
    const std::string root = kite::FileUtilsApple::bundleResourceFolder();
    std::error_code error;
    if (!std::filesystem::is_directory(root, error))
        return {resourcePlaces(root, false)};
    std::vector<LaunchNotice> lines;
    for (const ResourceKind& kind : requiredResources) {
        const std::vector<std::string> files = kind.files();
        std::vector<std::string> missing;
        for (const std::string& file : files)
            if (!fileUtils->isFileExist(file))
                missing.push_back(file);
        if (!missing.empty())
            lines.push_back({&launch_lines::resourcesMissing,
                             {root, std::to_string(missing.size()), std::to_string(files.size()), missing.front()},
                             true,
                             kind.name});
    }
    for (const DamageCheck& check : damageChecks)
        if (const std::vector<std::string> damaged = check.damaged(); !damaged.empty())
            lines.push_back({&launch_lines::resourcesDamaged, {root, joined(damaged)}, true, check.name});
    if (!lines.empty())
        lines.push_back(resourcePlaces(root, true));
    return lines;
}
