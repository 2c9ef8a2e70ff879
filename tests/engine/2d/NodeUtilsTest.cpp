/*
 * Checks helpers that search a node tree, measure the box around a subtree and make sprites from
 * base64 text. The first two work on small trees of plain nodes. The sprite test builds its own
 * input by saving raw pixels as a PNG in the build directory, reading the file back and encoding
 * its bytes. The order of the sprite calls matters, because the first one fills the cache that a
 * later one relies on.
 */
#include "DrawingStage.h"

#include "2d/Sprite.h"
#include "base/Data.h"
#include "base/Utils.h"
#include "platform/Base64.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kite::test {

namespace {

using NodeUtilsTest = DrawingStage;

// The default tag of -1 stands for no tag, and a search for it finds nothing even though untagged
// nodes exist.
Node* named(const std::string& name, int tag = -1)
{
    Node* node = Node::create();
    node->setName(name);
    node->setTag(tag);
    return node;
}

TEST_F(NodeUtilsTest, SearchesFindTheRootsOwnChildFirstThenDepthFirst)
{
    Node* root = named("root");
    Node* a = named("a", 1);
    Node* deep = named("target", 7);
    Node* later = named("target", 7);
    root->addChild(a);
    a->addChild(deep);
    root->addChild(named("b"));
    root->getChildren().at(1)->addChild(later);
    EXPECT_EQ(utils::findChildByName(root, "target"), deep) << "the first child's subtree comes first";
    EXPECT_EQ(utils::findChildByTag(root, 7), deep);
    // This child comes after a and b, yet it beats the match inside a's subtree, because direct
    // children are looked at before any subtree.
    root->addChild(named("target", 7));
    EXPECT_EQ(utils::findChildByName(root, "target"), root->getChildren().at(2)) << "the root's own child wins";
    EXPECT_EQ(utils::findChildByTag(root, -1), nullptr);
    EXPECT_EQ(utils::findChildByName(root, ""), nullptr);
    EXPECT_EQ(utils::findChildByName(nullptr, "a"), nullptr);
    // The leading slashes search all levels, so deep, later and the direct child are found: 3.
    EXPECT_EQ(utils::findChildren(*root, "//target").size(), 3u);
}

TEST_F(NodeUtilsTest, SubtreeBoxesSkipInvisibleAndEmptyNodes)
{
    Node* root = Node::create();
    EXPECT_EQ(utils::getSubtreeBoundingBox(root), Rect()) << "no size, no children";
    Node* shown = Node::create();
    shown->setContentSize(Size(10, 10));
    shown->setPosition(5, 5);
    Node* hidden = Node::create();
    hidden->setContentSize(Size(100, 100));
    hidden->setVisible(false);
    root->addChild(shown);
    root->addChild(hidden);
    // The root has no size and adds nothing, so the box does not stretch to the origin. The hidden
    // 100 x 100 node is left out.
    EXPECT_EQ(utils::getSubtreeBoundingBox(root), Rect(5, 5, 10, 10));
    root->setContentSize(Size(8, 8));
    // With a size the root counts as well: (0, 0) to (8, 8) joined with (5, 5) to (15, 15).
    EXPECT_EQ(utils::getSubtreeBoundingBox(root), Rect(0, 0, 15, 15));
}

TEST_F(NodeUtilsTest, SpritesFromBase64ImagesAndNothingFromOtherText)
{
    // 4 pixels wide, 3 high and 4 bytes each make 48 bytes.
    std::vector<unsigned char> pixels(4 * 3 * 4, 90);
    auto* image = new Image;
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 3, 8, false));
    const std::string path = std::string(KITE_BINARY_DIR) + "/tests/base64_source.png";
    ASSERT_TRUE(image->saveToFile(path, false));
    image->release();
    Data png = FileUtils::getInstance()->getDataFromFile(path);
    char* text = nullptr;
    // The encoder allocates the text and the caller owns it, hence the free at the end.
    ASSERT_GT(base64Encode(png.getBytes(), static_cast<uint32_t>(png.getSize()), &text), 0);

    Sprite* cached = utils::createSpriteFromBase64(text, "/__testImage");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->getContentSize(), Size(4, 3));
    EXPECT_EQ(utils::createSpriteFromBase64("not an image", "/__testImage")->getTexture(), cached->getTexture())
        << "the cached texture answers for its key";
    Sprite* uncached = utils::createUncachedSpriteFromBase64(text);
    ASSERT_NE(uncached, nullptr);
    EXPECT_NE(uncached->getTexture(), cached->getTexture());
    // No cached texture can step in for these two calls, so text that yields no image gives null.
    EXPECT_EQ(utils::createUncachedSpriteFromBase64("bm90IGFuIGltYWdl"), nullptr);
    EXPECT_EQ(utils::createSpriteFromBase64("bm90IGFuIGltYWdl", "/__other"), nullptr);
    std::free(text);
}

} // namespace

} // namespace kite::test
