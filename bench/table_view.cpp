// Scrolling a long table on the GPU backend (EGL surfaceless on llvmpipe):
// 1,000 rows of 30 points, each cell four labels, in a 480 x 600 view,
// gliding 20 points a frame from end to end for 600 director frames, each
// frame visited, drawn, presented and waited for. Cells leaving the view
// are recycled and their labels get the new row's text.
#include "../tests/engine/base/DirectorStage.h"
#include "BenchDrawable.h"

#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "extension/TableView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace kite;
using extension::TableView;
using extension::TableViewCell;

constexpr int kWidth = 480;
constexpr int kHeight = 600;
constexpr int kRows = 1000;
constexpr float kRowHeight = 30.0f;
constexpr int kFrames = 600;
constexpr float kGlide = 20.0f;
const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A row of the access-point table's kind: name, level, channel, security.
class RowCell : public TableViewCell {
public:
    static RowCell* create()
    {
        auto* cell = Node::createNode<RowCell>();
        // The left edge of each label in points, in the order of the strings in a row of texts.
        const std::array<float, 4> columns{8, 220, 320, 390};
        for (size_t i = 0; i < cell->labels.size(); ++i) {
            cell->labels[i] = Label::createWithTTF("", kFont, 14);
            cell->labels[i]->setAnchorPoint(Vec2::ZERO);
            cell->labels[i]->setPosition(Vec2(columns[i], 6));
            cell->addChild(cell->labels[i]);
        }
        return cell;
    }
    // Plain pointers used to reach the labels when the text changes; as children of the cell they
    // live as long as it keeps them.
    std::array<Label*, 4> labels{};
};

class Rows : public extension::TableViewDataSource {
public:
    Rows()
    {
        for (int i = 0; i < kRows; ++i) {
            // Row 75 reads "Network 75", "-45 dBm", "ch 11" and "WPA3". The remainder binds before
            // the minus, so levels run from -30 down to -89.
            texts.push_back({"Network " + std::to_string(i), std::to_string(-30 - i % 60) + " dBm",
                             "ch " + std::to_string(1 + i % 13), i % 3 == 0 ? "WPA3" : "WPA2"});
        }
    }
    Size tableCellSizeForIndex(TableView*, int64_t) override { return Size(kWidth, kRowHeight); }
    // A dequeued cell is reused and a new one is made only when the table has none to give. The
    // cast holds because this source hands out nothing but RowCell. All four labels are rewritten,
    // so no text of the former row survives.
    TableViewCell* tableCellAtIndex(TableView* table, int64_t idx) override
    {
        auto* cell = static_cast<RowCell*>(table->dequeueCell());
        if (!cell) {
            cell = RowCell::create();
        }
        const auto& row = texts[static_cast<size_t>(idx)];
        for (size_t i = 0; i < row.size(); ++i) {
            cell->labels[i]->setString(row[i]);
        }
        return cell;
    }
    int64_t numberOfCellsInTableView(TableView*) override { return kRows; }

    std::vector<std::array<std::string, 4>> texts;
};

void BM_ScrollThousandRowTableOfLabels(benchmark::State& state)
{
    BenchDrawable drawable(state, kWidth, kHeight);
    if (!drawable.ready()) {
        return;
    }
    std::vector<double> frameMs;
    {
        AutoreleasePool pool;
        Director* director = Director::getInstance();
        director->setOpenGLView(test::HeadlessView::create(kWidth, kHeight));
        director->setProjection(Director::Projection::_2D);
        // The table gets a pointer to this local object and asks it for cells while scrolling, so
        // it has to stay alive until the director has ended.
        Rows rows;
        Scene* scene = Scene::create();
        TableView* table = TableView::create(&rows, Size(kWidth, kHeight));
        table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        table->reloadData();
        scene->addChild(table);
        director->runWithScene(scene);
        // Runs one frame ahead of the timed loop, so its cost enters neither the benchmark's time
        // nor frameMs.
        director->mainLoop(1.0f / 60.0f);

        const float top = table->minContainerOffset().y;
        const float bottom = table->maxContainerOffset().y;
        for (auto _ : state) {
            float step = kGlide;
            for (int frame = 0; frame < kFrames; ++frame) {
                // The span covers moving the content, the director's frame and endFrame(), so the
                // wait for the GPU is part of each sample.
                const auto start = std::chrono::steady_clock::now();
                float y = table->getContentOffset().y + step;
                // At a limit the glide turns round and the offset is held on the limit. With
                // bottom at 0 and the offset at -10, y becomes 10, is clamped to 0, and the next
                // frame goes to -20.
                if (y > bottom || y < top) {
                    step = -step;
                    y = std::clamp(y, top, bottom);
                }
                table->setContentOffset(Vec2(0, y));
                director->mainLoop(1.0f / 60.0f);
                BenchDrawable::endFrame();
                frameMs.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
        }
        state.counters["cells"] = static_cast<double>(table->getContainer()->getChildrenCount());
        // One more loop follows end(), so that whatever end() leaves to the next loop is done
        // while rows and the pool still exist.
        director->end();
        director->mainLoop();
    }

    // The first scrolling frame, beside the steady ones: a slow start shows here.
    state.counters["frame_first_ms"] = frameMs.front();
    // Sorting loses the order in time, so the first frame's value has to be read before this.
    std::sort(frameMs.begin(), frameMs.end());
    double total = 0;
    for (double ms : frameMs) {
        total += ms;
    }
    state.counters["frame_mean_ms"] = total / static_cast<double>(frameMs.size());
    // With 600 samples the median is element 300 and the 99th percentile element 594, which leaves
    // five slower frames above it.
    state.counters["frame_median_ms"] = frameMs[frameMs.size() / 2];
    state.counters["frame_p99_ms"] = frameMs[frameMs.size() * 99 / 100];
    state.counters["frame_max_ms"] = frameMs.back();
}
// One iteration is already 600 frames, so the reported time is that of the whole glide. It also
// guarantees that frameMs is filled before front() and back() are read.
BENCHMARK(BM_ScrollThousandRowTableOfLabels)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
