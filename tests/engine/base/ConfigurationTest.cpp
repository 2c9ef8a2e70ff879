/*
 * Checks the settings dictionary as it fills up in layers: build facts at creation, GPU facts once
 * a view is installed, then file values that may only add missing keys. The last layer wins
 * nothing over the earlier ones, and a rejected file leaves no trace. The fixture renews the
 * singleton before each test, so a value stored by one test cannot reach the next. Many lookups
 * pass a default that differs from the expected value, which proves that the key is really stored.
 */
#include "DirectorStage.h"

#include "../../support/TempFolder.h"
#include "../renderer/TestDevice.h"

#include "base/Configuration.h"
#include "base/Version.h"
#include "platform/FileUtils.h"

#include <gtest/gtest.h>

using namespace kite;
using namespace kite::test;

namespace {

using backend::FeatureType;

class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The instance is shared by the whole process, so it is dropped first; getInstance then
        // builds one that holds only its initial facts.
        Configuration::destroyInstance();
        config = Configuration::getInstance();
    }

    // Writes a configuration file with the given format and data.
    std::string configFile(const char* name, int format, const ValueMap& data)
    {
        ValueMap metadata{{"format", Value(format)}};
        ValueMap file{{"metadata", Value(metadata)}, {"data", Value(data)}};
        const std::string path = folder / name;
        EXPECT_TRUE(FileUtils::getInstance()->writeValueMapToFile(file, path));
        return path;
    }

    Configuration* config = nullptr;
    TempFolder folder;
    Calls calls;
    // Declared after calls and therefore destroyed before it, so calls, whose address is given to
    // listenTo, is still alive while the guard cleans up.
    DirectorGuard guard;
};

TEST_F(ConfigurationTest, BuildFactsButNoGpuFactsBeforeAView)
{
    EXPECT_EQ(config->getValue("kite.version").toString(), engineVersion());
    EXPECT_EQ(config->getValue("kite.build_type").toString(), "RELEASE");
    EXPECT_TRUE(config->getValue("kite.compiled_with_gl_state_cache").toBool());
    // The default is true, so a missing key would fail here; false has to come from the
    // dictionary.
    EXPECT_FALSE(config->getValue("kite.compiled_with_profiler", Value(true)).toBool());

    EXPECT_FALSE(config->supportsS3TC());
    EXPECT_FALSE(config->supportsNPOT());
    // Getting the default 7 back shows that the key is absent, not stored as zero.
    EXPECT_EQ(config->getValue("max_texture_size", Value(7)).toInt(), 7);
    EXPECT_EQ(config->getMaxTextureSize(), 0) << "no device to ask";
    EXPECT_TRUE(config->checkForExtension(""));
    EXPECT_FALSE(config->checkForExtension("ext_one"));
}

TEST_F(ConfigurationTest, InstallingAViewGathersTheGpuFactsOnce)
{
    // The device has to be in place before the view, because installing the view is what triggers
    // the reading of GPU facts.
    InstalledTestDevice gpu({FeatureType::S3TC, FeatureType::PACKED_DEPTH_STENCIL});
    HeadlessView* view = HeadlessView::create(960, 640);
    Director::getInstance()->setOpenGLView(view);

    EXPECT_EQ(config->getValue("renderer").toString(), "Test GPU");
    // The default is an integer, so the kind STRING shows that a vendor was stored, whatever its
    // text.
    EXPECT_EQ(config->getValue("vendor", Value(1)).getKind(), Value::Kind::STRING);
    EXPECT_EQ(config->getValue("max_texture_size").toInt(), 16384);
    EXPECT_EQ(config->getValue("max_samples_allowed").toInt(), 4);
    EXPECT_TRUE(config->getValue("supports_NPOT").toBool());
    EXPECT_TRUE(config->supportsNPOT());

    struct Flag {
        const char* key;
        bool (Configuration::*read)() const;
        bool expected;
    };
    const Flag flags[] = {
        {"supports_S3TC", &Configuration::supportsS3TC, true},
        {"supports_OES_packed_depth_stencil", &Configuration::supportsOESPackedDepthStencil, true},
        {"supports_ETC1", &Configuration::supportsETC1, false},
        {"supports_ATITC", &Configuration::supportsATITC, false},
        {"supports_PVRTC", &Configuration::supportsPVRTC, false},
        {"supports_BGRA8888", &Configuration::supportsBGRA8888, false},
        {"supports_discard_framebuffer", &Configuration::supportsDiscardFramebuffer, false},
        {"supports_vertex_array_object", &Configuration::supportsVertexArrayObject, false},
        {"supports_OES_depth24", &Configuration::supportsOESDepth24, false},
    };
    for (const Flag& flag : flags) {
        // The default is the opposite of the expected flag, so a missing key fails for true and
        // false alike. The getter is then called through its member pointer and must agree with
        // the dictionary.
        EXPECT_EQ(config->getValue(flag.key, Value(!flag.expected)).toBool(), flag.expected) << flag.key;
        EXPECT_EQ((config->*flag.read)(), flag.expected) << flag.key;
    }
    // Here the dictionary and the getter differ on purpose: the stored value is what the device
    // reported, while supportsMapBuffer answers for the platform.
    EXPECT_FALSE(config->getValue("supports_OES_map_buffer").toBool());
    EXPECT_TRUE(config->supportsMapBuffer()) << "buffers map on this platform whatever the device says";

    EXPECT_TRUE(config->checkForExtension("ext_two"));
    EXPECT_FALSE(config->checkForExtension("ext_three"));
    EXPECT_EQ(config->getMaxTextureUnits(), 16);
    EXPECT_EQ(config->getMaxVertexAttributes(), 31);

    // The device counts how often it is asked. The count is taken after the first installation and
    // must stay at 10 after the second.
    const int questions = gpu.device->info()->questions;
    EXPECT_EQ(questions, 10);
    Director::getInstance()->setOpenGLView(view);
    EXPECT_EQ(gpu.device->info()->questions, questions) << "the same view again gathers nothing";
}

TEST_F(ConfigurationTest, ConfigFileAddsOnlyMissingKeys)
{
    listenTo({"config_file_loaded"}, &calls);
    // One key collides with a build fact, one backs a getter and one is new, so each merge case
    // appears once.
    const std::string path = configFile(
        "config.plist", 1,
        {{"kite.version", Value("forged")}, {"kite.3d.max_point_light_in_shader", Value(4)}, {"kite.fps", Value(30)}});
    config->loadConfigFile(path);

    EXPECT_EQ(config->getValue("kite.version").toString(), engineVersion()) << "stored facts win";
    EXPECT_EQ(config->getValue("kite.fps").toInt(), 30);
    EXPECT_EQ(config->getMaxPointLightInShader(), 4);
    // The file does not mention this key, yet 1 comes back and not the default 9: a successful
    // load also stores the current field values under the keys still missing.
    EXPECT_EQ(config->getValue("kite.3d.animate_quality", Value(9)).toInt(), 1) << "absent keys get the field";
    EXPECT_EQ(config->getValue("kite.3d.max_dir_light_in_shader", Value(9)).toInt(), 1);
    EXPECT_EQ(calls, (Calls{"config_file_loaded"}));
}

TEST_F(ConfigurationTest, MalformedConfigFilesChangeNothing)
{
    listenTo({"config_file_loaded"}, &calls);
    const std::string wrongFormat = configFile("format2.plist", 2, {{"kite.fps", Value(30)}});
    // This file has the right format but no "data" map. Its kite.fps sits at the top level, so a
    // loader that looked outside "data" would be noticed.
    const std::string noData = folder / "nodata.plist";
    ASSERT_TRUE(FileUtils::getInstance()->writeValueMapToFile(
        {{"metadata", Value(ValueMap{{"format", Value(1)}})}, {"kite.fps", Value(30)}}, noData));

    for (const std::string& path : {wrongFormat, noData, folder / "missing.plist"}) {
        config->loadConfigFile(path);
        EXPECT_TRUE(config->getValue("kite.fps").isNull()) << path;
        // A successful load would have stored this key even without the file naming it, so null
        // shows that the load stopped before that step as well.
        EXPECT_TRUE(config->getValue("kite.3d.animate_quality").isNull()) << path;
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(ConfigurationTest, DirectorStartsFromTheConfiguredSettings)
{
    // The director takes its settings when it is created, so the current one is ended and one loop
    // pass carries the shutdown out.
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();

    // Configuration is fetched again after the shutdown, and both values must be stored before the
    // getInstance call below creates the new director.
    config = Configuration::getInstance();
    config->setValue("kite.fps", Value(30));
    config->setValue("kite.gl.projection", Value("2d"));
    Director* director = Director::getInstance();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30);
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
}

TEST_F(ConfigurationTest, InfoDescribesTheWholeDictionary)
{
    config->setValue("probe.key", Value("probe value"));
    const std::string info = config->getInfo();
    EXPECT_NE(info.find("probe.key"), std::string::npos);
    EXPECT_NE(info.find("kite.build_type"), std::string::npos);
}

} // namespace
