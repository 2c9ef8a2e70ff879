/*
 * Builds the HelloWorld scene while standard output is captured, then checks both the nodes it
 * holds and the messages it printed. A resource that is found shows up as a placed child; one that
 * is missing shows up only as a printed error.
 */
#include "../views/ViewResources.h"

#include "2d/Label.h"
#include "2d/Menu.h"
#include "2d/MenuItemSprite.h"
#include "2d/Sprite.h"
#include "ui/scene/main/HelloWorld.h"

#include <gtest/gtest.h>

namespace kite::test {
namespace {

class HelloWorldTest : public ViewLayerStage {};

TEST_F(HelloWorldTest, BuildsWhatItFindsAndNamesWhatIsMissing)
{
    ::testing::internal::CaptureStdout();
    HelloWorld* scene = HelloWorld::create();
    // This also ends the capture, so it comes before the first ASSERT, whose early return would
    // leave standard output redirected.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(scene, nullptr);

    Menu* menu = nullptr;
    Sprite* picture = nullptr;
    Label* title = nullptr;
    // Children are sorted by type, not by order, and a kind that is absent leaves its pointer
    // null.
    for (Node* child : scene->getChildren()) {
        if (auto* m = dynamic_cast<Menu*>(child))
            menu = m;
        else if (auto* s = dynamic_cast<Sprite*>(child))
            picture = s;
        else if (auto* l = dynamic_cast<Label*>(child))
            title = l;
    }
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getLocalZOrder(), 1);
    EXPECT_EQ(menu->getPosition(), Vec2::ZERO);
    ASSERT_EQ(menu->getChildrenCount(), 1u);
    Node* close = menu->getChildren().at(0);
    // The 40-point button sits in the bottom-right corner.
    EXPECT_EQ(close->getPosition(), Vec2(940, 20));
    ASSERT_NE(picture, nullptr);
    // The middle of a 960 by 600 area; the button's 940 plus half its 40 points gives the same
    // width.
    EXPECT_EQ(picture->getPosition(), Vec2(480, 300));
    EXPECT_EQ(picture->getLocalZOrder(), 0);

    // The title's font is not among the resources: it is reported, and
    // the scene carries on without it.
    EXPECT_EQ(title, nullptr);
    EXPECT_NE(printed.find("Error while loading: 'fonts/Marker Felt.ttf'\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("you might have to add 'Resources/' in front of filenames"), std::string::npos);
    EXPECT_EQ(printed.find("CloseNormal"), std::string::npos);
}

} // namespace
} // namespace kite::test
