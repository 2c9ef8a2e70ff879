/*
 * Checks that GridLayer builds its line geometry from its options, follows a changed option, and
 * draws with the scissor rectangle on.
 */
#include "ViewStage.h"

#include "ui/views/overlay/GridLayer.h"

#include "2d/DrawNode.h"

namespace kite::test {
namespace {

using GridLayerTest = ViewStage;

int scissorOnDraws(const CallLog& log, bool on)
{
    int count = 0;
    // rfind() from position 0 is a starts-with test, and its result adds 0 or 1.
    for (const std::string& line : log.only({"setScissorRect"}))
        count += line.rfind(on ? "setScissorRect 1" : "setScissorRect 0", 0) == 0;
    return count;
}

TEST_F(GridLayerTest, RedrawsOnlyOnChangeAndDrawsItsLinesClipped)
{
    GridLayer* grid = GridLayer::create();
    ASSERT_NE(grid, nullptr);
    grid->setContentSize(Size(502, 322));
    grid->redraw();
    const int lines = grid->drawNode()->getLines().count;
    const GridDrawing expected = gridDrawing(grid->options(), 502, 322);
    // Two vertices for each line, and 2 x 4 for the sides of the border.
    EXPECT_EQ(lines, static_cast<int>(expected.lines.size()) * 2 + 8);

    grid->setCrosshairs(true);
    EXPECT_EQ(grid->drawNode()->getLines().count, lines);
    grid->setCrosshairs(false);
    EXPECT_LT(grid->drawNode()->getLines().count, lines);

    stage.scene->addChild(grid);
    // Drops the calls logged so far, so the counts below cover this visit alone.
    calls().clear();
    grid->visit(&renderer, Mat4::IDENTITY, 0);
    render();
    EXPECT_GE(scissorOnDraws(calls(), true), 1);
    EXPECT_EQ(scissorOnDraws(calls(), false), 0);
    EXPECT_FALSE(renderer.getScissorTest());
}

} // namespace
} // namespace kite::test
