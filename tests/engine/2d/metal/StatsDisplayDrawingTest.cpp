#include "NodeDrawing.h"

#include "../../../support/SavePNG.h"

#include "2d/LabelAtlas.h"
#include "2d/LayerColor.h"
#include "base/StatsGlyphImage.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kite::test {

namespace {

// The director's three statistics labels drawn on the GPU, and the counts
// of what the director's own renderer drew.
class StatsDisplayDrawingTest : public NodeDrawingOf<192, 80> {
protected:
    void TearDown() override
    {
        Director* director = Director::getInstance();
        director->setDisplayStats(false);
        director->setNotificationNode(nullptr);
        // Texts a test wrote itself would pass to the next test's labels,
        // behind the figures the director remembers showing.
        for (auto& [label, text] : writtenOver) {
            label->setString(text);
            label->release();
        }
        director->createStatsLabel();
        if (TextureCache* textures = director->getTextureCache()) {
            textures->removeTextureForKey("/kite_fps_images");
        }
        NodeDrawingOf::TearDown();
    }

    void write(LabelAtlas* label, const std::string& text)
    {
        label->retain();
        writtenOver.emplace_back(label, label->getString());
        label->setString(text);
    }

private:
    std::vector<std::pair<LabelAtlas*, std::string>> writtenOver;
};

TEST_F(StatsDisplayDrawingTest, TheThreeCountersShowTheirGlyphs)
{
    Director* director = Director::getInstance();
    director->createStatsLabel();
    LabelAtlas* fps = director->getFPSLabel();
    LabelAtlas* calls = director->getDrawnBatchesLabel();
    LabelAtlas* verts = director->getDrawnVerticesLabel();
    ASSERT_NE(fps, nullptr);
    ASSERT_NE(calls, nullptr);
    ASSERT_NE(verts, nullptr);
    write(fps, "59.9 / 0.017");
    write(calls, "GL calls:     3");
    write(verts, "GL verts:   120");
    const std::vector<unsigned char> image = drawFrame({verts, calls, fps});
    ASSERT_EQ(image.size(), static_cast<size_t>(kWidth * kHeight * 4));
    savePNG("stats_display", image.data(), kWidth, kHeight);

    // Every opaque pixel of a character's cell is white on screen, every
    // clear one black: cell row r (from the top) lands on line y + 31 - r.
    const unsigned char* data = nullptr;
    std::size_t length = 0;
    statsGlyphImageData(&data, &length);
    auto* glyphs = new Image();
    ASSERT_TRUE(glyphs->initWithImageData(data, static_cast<ssize_t>(length)));
    const unsigned char* cells = glyphs->getData();
    int opaque = 0;
    for (const auto& [label, lineY] : {std::pair{fps, 0}, {calls, 22}, {verts, 44}}) {
        const std::string& text = label->getString();
        for (size_t k = 0; k < text.size(); ++k) {
            const int cell = static_cast<unsigned char>(static_cast<unsigned char>(text[k]) - 46);
            if (cell >= 83) {
                continue; // the space: outside the cells
            }
            for (int row = 0; row < 32; ++row) {
                for (int column = 0; column < 12; ++column) {
                    const int alpha = cells[(row * 999 + cell * 12 + column) * 4 + 3];
                    if (alpha != 0 && alpha != 255) {
                        continue;
                    }
                    const int x = static_cast<int>(k) * 12 + column;
                    const int y = lineY + 31 - row;
                    // The line above covers the top rows of each cell.
                    if (x >= kWidth || y >= kHeight || (lineY < 44 && y >= lineY + 22)) {
                        continue;
                    }
                    const Pixel expected = alpha == 255 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255};
                    EXPECT_TRUE(near(at(image, x, y), expected, 0)) << text << " " << k << " " << row << " " << column;
                    opaque += alpha == 255 ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(opaque, 600);
    glyphs->release();
}

TEST_F(StatsDisplayDrawingTest, TheCountsAreThoseOfTheFrameBefore)
{
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    renderer->init();
    // A notification node draws even without a scene, and so do the labels.
    LayerColor* layer = LayerColor::create(Color4B::RED, 8, 8);
    director->setNotificationNode(layer);
    director->setDisplayStats(true);
    std::vector<uint32_t> batches;
    std::vector<uint32_t> vertices;
    for (int frame = 0; frame < 4; ++frame) {
        director->mainLoop(1.0f / 60);
        ::mtl::waitForAllCommandBuffers();
        batches.push_back(renderer->getDrawnBatches());
        vertices.push_back(renderer->getDrawnVertices());
    }
    ASSERT_NE(director->getDrawnBatchesLabel(), nullptr);
    // The same picture each frame costs the same: counts that grew would be
    // those of every frame so far.
    EXPECT_EQ(batches[2], batches[1]);
    EXPECT_EQ(vertices[2], vertices[1]);
    EXPECT_GE(batches[2], 2u) << "the layer and the labels";
    char text[32];
    std::snprintf(text, sizeof text, "GL calls:%6u", batches[2]);
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString(), text);
    std::snprintf(text, sizeof text, "GL verts:%6u", vertices[2]);
    EXPECT_EQ(director->getDrawnVerticesLabel()->getString(), text);
}

} // namespace

} // namespace kite::test
