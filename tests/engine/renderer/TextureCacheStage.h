#pragma once

// What the texture cache's tests share: a test GPU device, a director, a
// folder of image files the test writes, and a cache released at the end.

#include "TestDevice.h"

#include "../../support/TempFolder.h"
#include "../base/DirectorStage.h"

#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "renderer/Image.h"
#include "renderer/PKM.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

namespace kite::test {

class TextureCacheStage : public ::testing::Test {
protected:
    void SetUp() override
    {
        Director::getInstance();
        cache = new TextureCache;
    }
    void TearDown() override
    {
        Director::getInstance()->getScheduler()->unscheduleAllForTarget(cache);
        cache->waitForQuit();
        cache->release();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    // Writes a PNG of the given RGBA rows and returns its full path.
    std::string writePNG(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba) const
    {
        auto* image = new Image;
        const bool made =
            image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8, false) &&
            image->saveToFile(folder / name, false);
        image->release();
        EXPECT_TRUE(made) << name;
        return folder / name;
    }
    std::string writePNG(const std::string& name) const { return writePNG(name, 2, 2, std::vector<uint8_t>(16, 200)); }

    // A 4 × 4 ETC1 file of one all-zero block.
    std::string writeETC(const std::string& name) const
    {
        std::vector<uint8_t> bytes(kPKMHeaderSize + 8, 0);
        pkmFormatHeader(bytes.data(), 4, 4);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return folder / name;
    }

    // Runs frames until done says so, for at most a minute.
    template <typename Done>
    bool runFramesUntil(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Director::getInstance()->getScheduler()->update(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    InstalledTestDevice installed;
    DirectorGuard guard;
    TempFolder folder;
    TextureCache* cache = nullptr;
};

} // namespace kite::test
