/*
 * Checks the order in which a NodeGrid draws its target, its children and itself, how an active
 * grid wraps that drawing, and what the node keeps alive. Probes and LoggingGrid write to one
 * shared DrawLog, so a single string shows draws and grid hooks in sequence. Tests start the
 * drawing by calling visit with the stage's renderer.
 */
#include "../base/EventStage.h"
#include "DrawProbe.h"

#include "2d/GridBase.h"
#include "2d/NodeGrid.h"
#include "base/Director.h"

#include <gtest/gtest.h>

using namespace kite;
using kite::test::DrawLog;
using kite::test::DrawProbe;

namespace {

// A grid that logs its capture hooks among the draws.
class LoggingGrid : public GridBase {
public:
    explicit LoggingGrid(DrawLog* log) : _log(log) {}
    void beforeDraw() override { _log->calls.push_back("before"); }
    void afterDraw(Node* target) override
    {
        _log->calls.push_back("after");
        afterTarget = target;
    }
    Node* afterTarget = nullptr;

private:
    DrawLog* _log;
};

class NodeGridTest : public ::testing::Test {
protected:
    Node* probe(const std::string& name) { return DrawProbe<Node>::create(name, &log); }
    void visit(Node* node, uint32_t flags = 0) { node->visit(stage.director->getRenderer(), Mat4::IDENTITY, flags); }

    // Declared before the stage and so destroyed after it, because the probes and grids hold a
    // pointer to this log.
    DrawLog log;
    EventStage stage;
};

TEST_F(NodeGridTest, DrawsTheTargetFirstThenChildrenInZOrder)
{
    auto* grid = DrawProbe<NodeGrid>::create("G", &log);
    grid->addChild(probe("c1"), 1);
    grid->addChild(probe("c-1"), -1);
    grid->setTarget(probe("T"));
    visit(grid);
    // The target comes before even the child at -1, and the node draws itself between its negative
    // and positive children.
    EXPECT_EQ(log.joined(), "T c-1 G c1");

    log.clear();
    grid->removeAllChildren();
    visit(grid);
    EXPECT_EQ(log.joined(), "T G");
}

TEST_F(NodeGridTest, AnActiveGridBracketsTheDrawingAndTheProjectionComesBack)
{
    auto* node = DrawProbe<NodeGrid>::create("G", &log);
    node->setTarget(probe("T"));
    auto* grid = new LoggingGrid(&log);
    node->setGrid(grid);
    // The node holds its own reference, so the grid stays valid for the calls below.
    grid->release();

    visit(node);
    EXPECT_EQ(log.joined(), "T G") << "an inactive grid draws like a plain node";

    log.clear();
    // The projection is set to a known value before the visit, so the check afterwards shows
    // whether the visit put it back.
    stage.director->setProjection(Director::Projection::_2D);
    grid->setActive(true);
    visit(node);
    EXPECT_EQ(log.joined(), "before T G after");
    EXPECT_EQ(grid->afterTarget, node);
    EXPECT_EQ(stage.director->getProjection(), Director::Projection::_2D);
    stage.director->setProjection(Director::Projection::DEFAULT);
}

TEST_F(NodeGridTest, SettingTheSameTargetOrGridAgainKeepsItAlive)
{
    NodeGrid* node = NodeGrid::create();
    Node* target = Node::create();
    target->retain();
    node->setTarget(target);
    // Setting it again leaves the count at 3; one reference too many would leak the target, and
    // one too few would free it early.
    node->setTarget(target);
    EXPECT_EQ(target->getReferenceCount(), 3u) << "ours, the pool's and the node grid's";
    node->setTarget(nullptr);
    EXPECT_EQ(target->getReferenceCount(), 2u);
    target->release();

    auto* grid = new LoggingGrid(&log);
    node->setGrid(grid);
    node->setGrid(grid);
    EXPECT_EQ(grid->getReferenceCount(), 2u);
    grid->release();
}

TEST_F(NodeGridTest, OnlyTheTransformBitReachesWhatItVisits)
{
    auto* node = NodeGrid::create(Rect(1, 2, 30, 40));
    EXPECT_EQ(node->getGridRect(), Rect(1, 2, 30, 40));
    node->addChild(probe("c"));
    // The first visit uses up the flags of a newly made node, and clearing the log leaves only
    // what the second visit hands to the child.
    visit(node);
    log.clear();
    node->setContentSize(Size(10, 10));
    visit(node, Node::CONTENT_SIZE_DIRTY_FLAG);
    ASSERT_EQ(log.flags.size(), 1u);
    EXPECT_EQ(log.flags[0], Node::TRANSFORM_DIRTY_FLAG) << "a plain node would hand its new size on too";
}

} // namespace
