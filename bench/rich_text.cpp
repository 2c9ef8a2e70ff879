// A rich text rebuilt from scratch, as after a change of its elements: a
// paragraph of about 330 characters in three runs (two TrueType fonts and a
// link) wrapped per word, or per character, into rows 300 points wide. Each
// measurement sets a label's text and lays it out, so this is the cost of
// the proportional estimate plus the word or character search per row.
#include "2d/FontAtlasCache.h"
#include "2d/FontFreeType.h"
#include "base/AutoreleasePool.h"
#include "ui/RichText.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string sansFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string serifFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

kite::ui::RichText* paragraph(kite::ui::RichText::WrapMode mode)
{
    using kite::ui::RichElementText;
    auto* widget = kite::ui::RichText::create();
    widget->retain();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(kite::Size(300.0f, 10.0f));
    widget->setWrapMode(mode);
    const kite::Color3B white(255, 255, 255);
    widget->pushBackElement(RichElementText::create(
        0, white, 255,
        "Channel 6 carries the strongest network at -41 dBm, with two weaker neighbours on 5 and 7 "
        "overlapping its lower and upper edges. ",
        sansFont, 14.0f, 0, ""));
    widget->pushBackElement(RichElementText::create(
        0, white, 255,
        "Channels 1 and 11 are clear across the survey, so moving the access point there would leave "
        "room for the busy evening hours. ",
        serifFont, 16.0f, RichElementText::FLAG_BOLD, ""));
    widget->pushBackElement(RichElementText::create(0, kite::Color3B(0, 0, 255), 255,
                                                    "Read the site notes for the full history.", sansFont, 14.0f,
                                                    RichElementText::FLAG_UNDERLINE, ""));
    return widget;
}

void rebuild(benchmark::State& state, kite::ui::RichText::WrapMode mode)
{
    kite::AutoreleasePool pool;
    kite::ui::RichText* widget = paragraph(mode);
    auto* toggle = kite::ui::RichElementNewLine::create(0, kite::Color3B(255, 255, 255), 255);
    toggle->retain();
    widget->pushBackElement(toggle);
    widget->rebuildLayout();
    for (auto _ : state) {
        // Taking the last element off and on again marks the layout dirty.
        widget->removeElement(3);
        widget->pushBackElement(toggle);
        widget->rebuildLayout();
        pool.clear();
    }
    state.counters["rows_height"] = widget->getContentSize().height;
    widget->release();
    toggle->release();
    pool.clear();
    kite::FontAtlasCache::purgeCachedData();
    kite::FontFreeType::shutdownFreeType();
}

void BM_RichTextRebuildPerWord(benchmark::State& state) { rebuild(state, kite::ui::RichText::WrapMode::WRAP_PER_WORD); }

void BM_RichTextRebuildPerCharacter(benchmark::State& state)
{
    rebuild(state, kite::ui::RichText::WrapMode::WRAP_PER_CHAR);
}

BENCHMARK(BM_RichTextRebuildPerWord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RichTextRebuildPerCharacter)->Unit(benchmark::kMicrosecond);

} // namespace
