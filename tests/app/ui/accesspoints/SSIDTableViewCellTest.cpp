/*
 * Tests one row's cell on its own, without a table: its ten elements, its column separators and
 * its background. A change of font replaces the elements, while separators and background are
 * replaced by their own setters. Counting the cell's children shows whether replaced nodes were
 * really taken off.
 */
#include "AccessPointStage.h"

#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "services/AppFiles.h"
#include "ui/ImageView.h"
#include "ui/accesspoints/SSIDTableViewCell.h"

namespace {

using accesspoints_test::AccessPointStage;

class SSIDTableViewCellTest : public AccessPointStage {
protected:
    SSIDTableViewCell* cell = SSIDTableViewCell::create();
};

// Counts the direct children of this type, which shows a second layer left behind where
// getBackground() would give just one.
int backgroundLayers(const SSIDTableViewCell& cell)
{
    int count = 0;
    for (kite::Node* child : cell.getChildren())
        count += dynamic_cast<kite::LayerColor*>(child) != nullptr;
    return count;
}

// A new cell already has all its elements as children, some of them transparent: the SSID label
// starts at opacity 0, the security label at 255.
TEST_F(SSIDTableViewCellTest, StartsWithTenElementsInTheRegularFont)
{
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->getFontSize(), SSIDTableViewCell::defaultFontSize);
    EXPECT_EQ(cell->getFontFile(), regularFontPath);
    const std::vector<kite::Node*> elements = cell->elements();
    ASSERT_EQ(elements.size(), 10u);
    for (kite::Node* element : elements) {
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->getParent(), cell);
    }
    EXPECT_EQ(cell->getSecurityLabel()->getString(), "OPEN");
    EXPECT_EQ(cell->getSsidLabel()->getOpacity(), 0);
    EXPECT_EQ(cell->getSecurityLabel()->getOpacity(), 255);
}

// Setting the same size or file again must keep the labels, so that pointers to them stay good and
// nothing is rebuilt. Any real change makes pointers taken earlier stale, so the labels have to be
// fetched anew.
TEST_F(SSIDTableViewCellTest, TheSameFontKeepsTheElementsAndAnotherRemakesThem)
{
    kite::Label* before = cell->getSsidLabel();
    cell->setFontSize(SSIDTableViewCell::defaultFontSize);
    cell->setFontFile(regularFontPath);
    EXPECT_EQ(cell->getSsidLabel(), before);

    cell->setFontSize(13.0f);
    kite::Label* remade = cell->getSsidLabel();
    EXPECT_NE(remade, before);
    cell->setFontSize(13.0f);
    EXPECT_EQ(cell->getSsidLabel(), remade);
    cell->setFontFile(boldFontPath);
    EXPECT_NE(cell->getSsidLabel(), remade);
    // The old elements are off the cell: ten elements and the bottom line.
    EXPECT_EQ(cell->getChildrenCount(), 11);
}

// Takes column widths, not positions: 100, 50 and 200 give left edges at 0, 100 and 150, so the
// last width places no line. The lines are as high as the cell, whose size is therefore set first.
TEST_F(SSIDTableViewCellTest, SeparatorsStandAtEachColumnsLeftEdgeAndAnEmptyListRemovesThem)
{
    cell->setCellSize({600.0f, 26.0f});
    cell->setColumnSeparators({100.0f, 50.0f, 200.0f});
    const std::vector<kite::ui::ImageView*>& lines = cell->getColumnSeparators();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FLOAT_EQ(lines[0]->getPositionX(), 0.0f);
    EXPECT_FLOAT_EQ(lines[1]->getPositionX(), 100.0f);
    EXPECT_FLOAT_EQ(lines[2]->getPositionX(), 150.0f);
    EXPECT_FLOAT_EQ(lines[2]->getContentSize().height, 26.0f);

    cell->setColumnSeparators({});
    EXPECT_TRUE(cell->getColumnSeparators().empty());
    EXPECT_EQ(cell->getChildrenCount(), 11);
}

TEST_F(SSIDTableViewCellTest, ABackgroundColourReplacesTheLayerBehindTheRow)
{
    cell->setCellSize({300.0f, 26.0f});
    EXPECT_EQ(backgroundLayers(*cell), 0);
    cell->setBackgroundColor({255, 255, 255, 255});
    EXPECT_EQ(backgroundLayers(*cell), 1);
    // A fully transparent colour still keeps one layer, now at opacity 0, rather than removing it.
    // Its order of -1 draws it behind the row's elements.
    cell->setBackgroundColor({0, 0, 0, 0});
    ASSERT_EQ(backgroundLayers(*cell), 1);
    EXPECT_EQ(cell->getBackground()->getLocalZOrder(), -1);
    EXPECT_EQ(cell->getBackground()->getOpacity(), 0);
    EXPECT_EQ(cell->getBackground()->getContentSize().width, 300.0f);
}

} // namespace
