#pragma once

// The frame animations' tests: a director with its caches, one texture and
// sprite frames over its columns, and the animations' log lines.

#include "DrawingStage.h"

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "console/Log.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"

#include <string>
#include <vector>

namespace kite::test {

inline std::vector<std::string>& animationLog()
{
    static std::vector<std::string> lines;
    return lines;
}

class AnimationStage : public DrawingStage {
protected:
    AnimationStage()
    {
        std::vector<unsigned char> pixels(64 * 8 * 4, 255);
        auto* image = new Image;
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 64, 8, 8, false));
        texture = new Texture2D;
        EXPECT_TRUE(texture->initWithImage(image));
        image->release();
        animationLog().clear();
        setLogForwarder([](const char* line) { animationLog().emplace_back(line); });
    }
    ~AnimationStage() override
    {
        setLogForwarder(nullptr);
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        stage.pool.clear();
        texture->release();
    }

    // An autoreleased frame over the column'th 8 x 8 square of the texture.
    SpriteFrame* column(int index) const
    {
        return SpriteFrame::createWithTexture(texture, Rect(static_cast<float>(index * 8), 0, 8, 8));
    }

    // Frames over columns 0, 1, ... with these delay units and no user info.
    Animation* animationOfUnits(const std::vector<float>& units, float delayPerUnit = 0.1f,
                                unsigned int loops = 1) const
    {
        Vector<AnimationFrame*> frames;
        for (size_t i = 0; i < units.size(); ++i) {
            frames.pushBack(AnimationFrame::create(column(static_cast<int>(i)), units[i], ValueMap()));
        }
        return Animation::create(frames, delayPerUnit, loops);
    }

    Texture2D* texture = nullptr;
};

} // namespace kite::test
