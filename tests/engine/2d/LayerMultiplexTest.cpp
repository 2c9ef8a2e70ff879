#include "../base/EventStage.h"

#include "2d/LayerMultiplex.h"

namespace kite {

namespace {

TEST(LayerMultiplexTest, SwitchingShowsOneLayerAndKeepsTheOthers)
{
    EventStage stage;
    Vector<Layer*> layers;
    for (int i = 0; i < 3; ++i) {
        layers.pushBack(Layer::create());
    }
    LayerMultiplex* multiplex = LayerMultiplex::createWithArray(layers);
    EXPECT_EQ(multiplex->getChildren().at(0), layers.at(0));
    EXPECT_EQ(multiplex->getDescription(), "<LayerMultiplex | Tag = -1, Layers = 1");

    multiplex->switchTo(2);
    ASSERT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(multiplex->getChildren().at(0), layers.at(2));
    multiplex->switchTo(0);
    EXPECT_EQ(multiplex->getChildren().at(0), layers.at(0)) << "the multiplex still held layer 0";

    multiplex->switchTo(1, false);
    multiplex->switchTo(1);
    EXPECT_EQ(multiplex->getChildren().at(0), layers.at(1)) << "switching to the shown layer shows it again";

    multiplex->switchToAndReleaseCurrent(2);
    EXPECT_EQ(multiplex->getLayers()[1], nullptr);
    EXPECT_EQ(multiplex->getChildren().at(0), layers.at(2));
    stage.pool.clear();
}

} // namespace

} // namespace kite
