/*
 * Checks that a LayerMultiplex keeps a list of layers but has only the chosen one as its child.
 * Each test makes its layers under an EventStage, switches by index and compares the child at
 * position 0 with the layer expected. The stage's pool is cleared as the last step, once nothing
 * reads the nodes any more.
 */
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

    // Leaving layer 1 this way nulls its slot without closing the gap, so index 2 still names the
    // same layer.
    multiplex->switchToAndReleaseCurrent(2);
    EXPECT_EQ(multiplex->getLayers()[1], nullptr);
    EXPECT_EQ(multiplex->getChildren().at(0), layers.at(2));
    stage.pool.clear();
}

TEST(LayerMultiplexTest, TheListFormShowsItsFirstLayerAndAnEmptyArrayShowsNone)
{
    EventStage stage;
    Layer* first = Layer::create();
    Layer* second = Layer::create();
    LayerMultiplex* listed = LayerMultiplex::create(first, second, nullptr);
    ASSERT_EQ(listed->getLayers().size(), 2u);
    EXPECT_EQ(listed->getLayers()[1], second);
    ASSERT_EQ(listed->getChildrenCount(), 1);
    EXPECT_EQ(listed->getChildren().at(0), first);

    // An empty array still gives a usable object: a layer added later takes index 0 and shows once
    // switched to.
    LayerMultiplex* empty = LayerMultiplex::createWithArray(Vector<Layer*>());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0);
    empty->addLayer(first);
    empty->switchTo(0);
    EXPECT_EQ(empty->getChildren().at(0), first);
    stage.pool.clear();
}

} // namespace

} // namespace kite
