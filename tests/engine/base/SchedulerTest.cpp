/*
 * Drives a scheduler by hand: tests register timers, per-frame updates or posted functions, call
 * update() with chosen frame times and compare what was recorded. No real clock is involved, so
 * results depend on those numbers alone. A timer's first update just starts its clock, which is
 * why many tests begin with an extra update, often of length 0; per-frame updates run from the
 * first one. Within one update() timers fire before posted functions. Several tests change the
 * registrations from inside a callback, while the scheduler is walking them.
 */
#include "base/Scheduler.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using kite::kRepeatForever;
using kite::Ref;
using kite::Scheduler;

namespace {

struct Target : Ref {
    std::vector<float> amounts;
    void tick(float amount) { amounts.push_back(amount); }
    // Stores the amount negated, so one list can tell which of the two member functions was
    // called.
    void tock(float amount) { amounts.push_back(-amount); }
};

// One row of the timer table: how the timer is set up, the frame times fed to it, the amounts its
// callback should receive and whether it should still be scheduled at the end.
struct TimerCase {
    const char* name;
    float interval;
    // Counts the firings after the first: 2 means three in all, 0 means one.
    uint32_t repeat;
    float delay;
    std::vector<float> frames;
    std::vector<float> amounts;
    bool scheduledAfter;
};

class SchedulerTimerTable : public testing::TestWithParam<TimerCase> {};

// A catch-up example with interval 0.25 and frames of 0.625: the first frame starts the clock, the
// second fires twice and keeps 0.125, the third has 0.75 to spend and fires three times. With a
// delay of 1.0 and interval 0.5, a frame of 1.625 fires once with 1.0 for the delay, then once
// with 0.5, and keeps 0.125.
TEST_P(SchedulerTimerTable, FiresWithExpectedAmounts)
{
    const TimerCase& c = GetParam();
    // Runs every row through both ways of scheduling, which must behave alike.
    for (bool selector : {false, true}) {
        SCOPED_TRACE(selector ? "selector timer" : "callback timer");
        Scheduler* scheduler = new Scheduler;
        // Declared inside the loop so the second pass starts with an empty list.
        Target target;
        if (selector) {
            scheduler->schedule(static_cast<kite::ScheduleSelector>(&Target::tick), &target, c.interval, c.repeat,
                                c.delay, false);
        } else {
            scheduler->schedule([&](float a) { target.tick(a); }, &target, c.interval, c.repeat, c.delay, false, "t");
        }
        for (float dt : c.frames) {
            scheduler->update(dt);
        }
        // The callback receives the interval, or the delay for a firing that ends one, not the
        // frame time. An interval of 0 is the exception and passes the frame time on.
        EXPECT_EQ(target.amounts, c.amounts);
        if (selector) {
            EXPECT_EQ(scheduler->isScheduled(static_cast<kite::ScheduleSelector>(&Target::tick), &target),
                      c.scheduledAfter);
        } else {
            EXPECT_EQ(scheduler->isScheduled("t", &target), c.scheduledAfter);
        }
        // Released while the target is still in scope, since repeating timers are registered on it
        // up to this point.
        scheduler->release();
    }
}

// Frame times are binary fractions so that the sums are exact.
INSTANTIATE_TEST_SUITE_P(
    SchedulerTimers, SchedulerTimerTable,
    testing::Values(
        TimerCase{"CatchUpKeepsRemainder",
                  0.25f,
                  kRepeatForever,
                  0.0f,
                  {0.625f, 0.625f, 0.625f, 0.125f},
                  {0.25f, 0.25f, 0.25f, 0.25f, 0.25f},
                  true},
        TimerCase{"RepeatTwoFiresThrice", 1.0f, 2, 0.0f, {1, 1, 1, 1, 1, 1}, {1, 1, 1}, false},
        TimerCase{"OneShotAfterDelay", 0.25f, 0, 0.5f, {0.0f, 0.25f, 0.25f, 0.25f}, {0.5f}, false},
        TimerCase{"OneShotDelayFrameHoldsAnInterval", 0.25f, 0, 0.5f, {0.0f, 1.0f}, {0.5f}, false},
        TimerCase{
            "EveryFrameFirstFrameStartsClock", 0.0f, kRepeatForever, 0.0f, {0.125f, 0.25f, 0.5f}, {0.25f, 0.5f}, true},
        TimerCase{"DelayThenIntervalsInOneFrame", 0.5f, kRepeatForever, 1.0f, {0.0f, 1.625f}, {1.0f, 0.5f}, true},
        TimerCase{"LongFrameStopsAtRunOut", 0.5f, 1, 0.0f, {0.0f, 3.0f}, {0.5f, 0.5f}, false},
        TimerCase{"DelayNotYetServed", 0.25f, kRepeatForever, 1.0f, {0.0f, 0.5f, 0.25f}, {}, true}),
    [](const testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

// Each test gets a fixture of its own, so no registration carries over from one test to the next.
class SchedulerTest : public testing::Test {
protected:
    void TearDown() override { scheduler->release(); }
    Scheduler* scheduler = new Scheduler;
};

TEST_F(SchedulerTest, ReschedulingALiveKeyRearmsInsteadOfAdding)
{
    Target target;
    std::vector<std::string> calls;
    scheduler->schedule([&](float) { calls.push_back("first"); }, &target, 1.0f, false, "k");
    scheduler->update(0.0f);
    // Half of the interval has passed; the re-arm below must throw it away.
    scheduler->update(0.5f);
    // Re-armed: the clock restarts, the old callback stays, the paused
    // argument does not touch the existing entry.
    scheduler->schedule([&](float) { calls.push_back("second"); }, &target, 1.0f, true, "k");
    EXPECT_FALSE(scheduler->isTargetPaused(&target));
    scheduler->update(0.75f); // starts the clock again
    scheduler->update(0.75f);
    scheduler->update(0.25f);
    // Had the old 0.5 been kept, the frames of 0.75 would have fired twice, at 1.25 and again at
    // 2.0. With a restarted clock the time after the first frame is 0.75 + 0.25 = 1.0, which gives
    // one firing.
    EXPECT_EQ(calls, std::vector<std::string>{"first"});

    // A run-out timer is not live: the same key adds a fresh timer.
    scheduler->schedule([&](float) { calls.push_back("once"); }, &target, 0.0f, 0, 0.0f, false, "one");
    scheduler->update(0.0f);
    // Interval 0 with no repeats: the update before this one starts the clock, this one fires and
    // uses the timer up.
    scheduler->update(0.125f);
    EXPECT_FALSE(scheduler->isScheduled("one", &target));
    scheduler->schedule([&](float) { calls.push_back("again"); }, &target, 0.0f, 0, 0.0f, false, "one");
    scheduler->update(0.0f);
    scheduler->update(0.125f);
    // The repeating timer gathers just 0.25 during these four updates, so it adds no second entry.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "once", "again"}));
}

TEST_F(SchedulerTest, PauseAppliesOnlyToExistingEntries)
{
    Target target;
    int fired = 0;
    // Pausing a target without registrations leaves no mark behind, so the timer added next runs
    // normally.
    scheduler->pauseTarget(&target);
    EXPECT_FALSE(scheduler->isTargetPaused(&target));
    scheduler->schedule([&](float) { ++fired; }, &target, 0.0f, false, "k");
    scheduler->update(0.0f);
    scheduler->update(0.125f);
    EXPECT_EQ(fired, 1);

    scheduler->pauseTarget(&target);
    scheduler->update(0.125f);
    EXPECT_TRUE(scheduler->isTargetPaused(&target));
    EXPECT_EQ(fired, 1);
    scheduler->resumeTarget(&target);
    // The clock was started before the pause, so the first frame after resuming fires right away.
    scheduler->update(0.125f);
    EXPECT_EQ(fired, 2);
}

TEST_F(SchedulerTest, UpdatesRunByPriorityThenArrival)
{
    Target a, b, c, d, e, f, g;
    std::vector<std::string> order;
    // Builds a callback that appends its name. The list is captured by reference, the name by
    // value because the parameter is gone when the callback runs.
    auto record = [&](const char* name) { return [&order, name](float) { order.push_back(name); }; };
    // Registered out of priority order on purpose; lower numbers run first and equal ones keep
    // their order of arrival.
    scheduler->schedulePerFrame(record("A5"), &a, 5, false);
    scheduler->schedulePerFrame(record("C0"), &c, 0, false);
    scheduler->schedulePerFrame(record("B5"), &b, 5, false);
    scheduler->schedulePerFrame(record("N-1"), &d, -1, false);
    scheduler->schedulePerFrame(record("D0"), &e, 0, false);
    scheduler->schedulePerFrame(record("MIN"), &f, INT_MIN, false);
    scheduler->schedulePerFrame(record("P10000"), &g, 10000, false);
    // Same priority: ignored, the old callback stays.
    scheduler->schedulePerFrame(record("A5-again"), &a, 5, false);
    // One update is enough here, because per-frame updates have no clock to start.
    scheduler->update(0.125f);
    EXPECT_EQ(order, (std::vector<std::string>{"MIN", "N-1", "C0", "D0", "A5", "B5", "P10000"}));

    // Another priority moves the registration.
    order.clear();
    scheduler->schedulePerFrame(record("A-7"), &a, -7, false);
    scheduler->update(0.125f);
    // A leaves its place before B and now runs between INT_MIN and -1, once and not twice.
    EXPECT_EQ(order, (std::vector<std::string>{"MIN", "A-7", "N-1", "C0", "D0", "B5", "P10000"}));
}

TEST_F(SchedulerTest, UpdateTemplateCallsTargetUpdateAndPausedEntriesWait)
{
    struct Updated : Ref {
        // This type has no virtual update to override; scheduleUpdate() calls whatever
        // update(float) the target's own type offers.
        float total = 0;
        void update(float dt) { total += dt; }
    } node;
    scheduler->scheduleUpdate(&node, 0, true);
    scheduler->update(0.5f);
    EXPECT_EQ(node.total, 0.0f);
    EXPECT_TRUE(scheduler->isTargetPaused(&node));
    scheduler->resumeTarget(&node);
    scheduler->update(0.5f);
    scheduler->setTimeScale(2.0f);
    scheduler->update(0.5f);
    // Nothing while paused, 0.5 after resuming, then 0.5 doubled by the time scale: 1.5.
    EXPECT_EQ(node.total, 1.5f);
    scheduler->unscheduleUpdate(&node);
    scheduler->update(0.5f);
    EXPECT_EQ(node.total, 1.5f);
}

TEST_F(SchedulerTest, UnscheduleAllFromPriorityZero)
{
    Target withTimer, negativeOnly, zero, positive;
    int negativeCalls = 0, timerCalls = 0, otherCalls = 0;
    scheduler->schedule([&](float) { ++timerCalls; }, &withTimer, 0.0f, false, "k");
    // Below the threshold, yet it has to go as well: a target that owns a timer loses all its
    // registrations, while a target with nothing but a negative priority keeps its update.
    scheduler->schedulePerFrame([&](float) { ++timerCalls; }, &withTimer, -5, false);
    scheduler->schedulePerFrame([&](float) { ++negativeCalls; }, &negativeOnly, -5, false);
    scheduler->schedulePerFrame([&](float) { ++otherCalls; }, &zero, 0, false);
    scheduler->schedulePerFrame([&](float) { ++otherCalls; }, &positive, 3, false);
    scheduler->scheduleScriptHandler(7, 0.0f, false);

    scheduler->unscheduleAllFromPriority(0);
    scheduler->update(0.125f);
    // A second frame is needed, since a surviving timer would use the first to start its clock and
    // go unnoticed.
    scheduler->update(0.125f);
    EXPECT_EQ(timerCalls, 0);
    EXPECT_EQ(otherCalls, 0);
    EXPECT_EQ(negativeCalls, 2);
    EXPECT_FALSE(scheduler->isScheduled("k", &withTimer));

    scheduler->unscheduleAll();
    scheduler->update(0.125f);
    EXPECT_EQ(negativeCalls, 2);
}

TEST_F(SchedulerTest, PauseAllFromPriorityReturnsEachTargetOnce)
{
    Target both, low, high;
    // Registered twice, as a timer and as an update of priority 1, to show that the result names
    // the target once.
    scheduler->schedule([](float) {}, &both, 1.0f, false, "k");
    scheduler->schedulePerFrame([](float) {}, &both, 1, false);
    scheduler->schedulePerFrame([](float) {}, &low, -3, false);
    scheduler->schedulePerFrame([](float) {}, &high, 4, false);

    std::set<void*> paused = scheduler->pauseAllTargetsFromPriority(0);
    EXPECT_EQ(paused, (std::set<void*>{&both, &high}));
    EXPECT_FALSE(scheduler->isTargetPaused(&low));
    scheduler->resumeTargets(paused);
    EXPECT_FALSE(scheduler->isTargetPaused(&both));
    EXPECT_FALSE(scheduler->isTargetPaused(&high));
    // Without a threshold the target at priority -3 is paused too, which makes three.
    EXPECT_EQ(scheduler->pauseAllTargets().size(), 3u);
}

// Timers a, b, c of one target fire in order every frame; on its first
// firing b applies the mutation.
struct RemovalCase {
    const char* name;
    // A plain function pointer, so the mutation gets the scheduler and target as arguments instead
    // of capturing them.
    void (*mutate)(Scheduler*, Target*);
    std::string secondFrame; // what fires in the frame of the mutation
    std::string thirdFrame;
};

class SchedulerRemovalDuringWalk : public testing::TestWithParam<RemovalCase> {};

TEST_P(SchedulerRemovalDuringWalk, SkipsNothingAndFreesNothingInUse)
{
    const RemovalCase& c = GetParam();
    Scheduler* scheduler = new Scheduler;
    Target target, other;
    std::string fired;
    // Keeps the mutation to one firing, so the third frame shows its lasting effect.
    bool mutated = false;
    scheduler->schedule([&](float) { fired += 'a'; }, &target, 0.0f, false, "a");
    scheduler->schedule(
        [&](float) {
            fired += 'b';
            if (!mutated) {
                mutated = true;
                c.mutate(scheduler, &target);
            }
        },
        &target, 0.0f, false, "b");
    scheduler->schedule([&](float) { fired += 'c'; }, &target, 0.0f, false, "c");
    // Belongs to a second target, which shows whether the walk goes on to the next entry after the
    // first one was changed.
    scheduler->schedule([&](float) { fired += 'o'; }, &other, 0.0f, false, "o");
    // Starts the clocks; the mutation happens in the next update.
    scheduler->update(0.125f);
    scheduler->update(0.125f);
    EXPECT_EQ(fired, c.secondFrame);
    fired.clear();
    scheduler->update(0.125f);
    EXPECT_EQ(fired, c.thirdFrame);
    scheduler->release();
}

// The expected strings depend on where the walk stands. When b removes a, a has already fired, so
// the frame still reads "abco" and a is missing from the next. When b removes c, c has not been
// reached and drops out at once: "abo". Removing everything also stops the other target, leaving
// "ab".
INSTANTIATE_TEST_SUITE_P(
    SchedulerRemoval, SchedulerRemovalDuringWalk,
    testing::Values(RemovalCase{"Itself", [](Scheduler* s, Target* t) { s->unschedule("b", t); }, "abco", "aco"},
                    RemovalCase{"EarlierTimer", [](Scheduler* s, Target* t) { s->unschedule("a", t); }, "abco", "bco"},
                    RemovalCase{"LaterTimer", [](Scheduler* s, Target* t) { s->unschedule("c", t); }, "abo", "abo"},
                    RemovalCase{"AllOfTarget", [](Scheduler* s, Target* t) { s->unscheduleAllForTarget(t); }, "abo",
                                "o"},
                    RemovalCase{"AllOfTargetThenNewTimer",
                                [](Scheduler* s, Target* t) {
                                    // Removes the timer whose callback is running. The new timer
                                    // has an empty callback, so the third frame records just "o".
                                    s->unscheduleAllForTarget(t);
                                    // Met in this pass, where it only starts its clock.
                                    s->schedule([](float) {}, t, 0.0f, false, "n");
                                },
                                "abo", "o"},
                    RemovalCase{"Everything", [](Scheduler* s, Target*) { s->unscheduleAll(); }, "ab", ""}),
    [](const testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, NewTimerKeepsEmptiedEntryAlive)
{
    Target target;
    int fresh = 0;
    scheduler->schedule(
        [&](float) {
            // The callback keeps using its captures after removing its own timer, so that timer
            // must stay alive until the call returns. The entry has no timers left for a moment,
            // and the next line fills it again before the walk moves on.
            scheduler->unscheduleAllForTarget(&target);
            scheduler->schedule([&](float) { ++fresh; }, &target, 0.0f, false, "fresh");
        },
        &target, 0.0f, false, "old");
    scheduler->update(0.125f);
    scheduler->update(0.125f);
    EXPECT_TRUE(scheduler->isScheduled("fresh", &target));
    scheduler->update(0.125f);
    // The new timer started its clock in the pass that created it, so the third update is its
    // first firing.
    EXPECT_EQ(fresh, 1);
}

TEST_F(SchedulerTest, TimerRemovingAnotherTargetsEntryIsSafe)
{
    Target first, second, third;
    std::string fired;
    scheduler->schedule(
        [&](float) {
            fired += '1';
            // Removes the entry the walk would visit next; the third target must still get its
            // turn.
            scheduler->unscheduleAllForTarget(&second);
        },
        &first, 0.0f, false, "k");
    scheduler->schedule([&](float) { fired += '2'; }, &second, 0.0f, false, "k");
    scheduler->schedule([&](float) { fired += '3'; }, &third, 0.0f, false, "k");
    scheduler->update(0.125f);
    scheduler->update(0.125f);
    EXPECT_EQ(fired, "13");
}

TEST_F(SchedulerTest, UpdateRemovingTheNextEntrySkipsIt)
{
    Target a, b, c;
    std::string called;
    scheduler->schedulePerFrame(
        [&](float) {
            called += 'a';
            scheduler->unscheduleUpdate(&b);
        },
        &a, 0, false);
    scheduler->schedulePerFrame([&](float) { called += 'b'; }, &b, 0, false);
    scheduler->schedulePerFrame(
        [&](float) {
            called += 'c';
            scheduler->unscheduleUpdate(&c); // itself
        },
        &c, 0, false);
    scheduler->update(0.125f);
    scheduler->update(0.125f);
    // In the first frame a removes b before its turn and c removes itself, giving "ac". In the
    // second just a is left, and unscheduling b again has no effect.
    EXPECT_EQ(called, "aca");
}

TEST_F(SchedulerTest, SelectorTimersAreKeyedByMemberFunction)
{
    Target target;
    const auto tick = static_cast<kite::ScheduleSelector>(&Target::tick);
    const auto tock = static_cast<kite::ScheduleSelector>(&Target::tock);
    scheduler->schedule(tick, &target, 0.0f, false);
    scheduler->schedule(tock, &target, 0.0f, false);
    scheduler->update(0.0f);
    scheduler->update(0.5f);
    scheduler->unschedule(tick, &target);
    // A null selector matches nothing, so the other timer stays.
    scheduler->unschedule(nullptr, &target);
    scheduler->update(0.25f);
    // The frame of 0.5 reaches both functions, the one of 0.25 only the negating one.
    EXPECT_EQ(target.amounts, (std::vector<float>{0.5f, -0.5f, -0.25f}));
    EXPECT_FALSE(scheduler->isScheduled(tick, &target));
    EXPECT_TRUE(scheduler->isScheduled(tock, &target));
}

TEST_F(SchedulerTest, PostedFunctionsRunAfterTimersInPostingOrder)
{
    Target target;
    std::vector<std::string> order;
    scheduler->schedule([&](float) { order.push_back("timer"); }, &target, 0.0f, false, "k");
    scheduler->postToMainThread([&] {
        order.push_back("first");
        // Posted while the queue is being run, so it waits for the next update instead of
        // extending this one.
        scheduler->postToMainThread([&] { order.push_back("posted while running"); });
    });
    scheduler->postToMainThread([&] { order.push_back("second"); });
    scheduler->update(0.125f);
    // The timer is absent because this update merely started its clock.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    scheduler->update(0.125f);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "timer", "posted while running"}));

    scheduler->postToMainThread([&] { order.push_back("dropped"); });
    scheduler->clearPostedFunctions();
    scheduler->update(0.125f);
    // The last entry comes from the timer, so the cleared function never ran.
    EXPECT_EQ(order.back(), "timer");
}

TEST_F(SchedulerTest, RemovalOfUnknownThingsDoesNothing)
{
    Target target;
    scheduler->unschedule("missing", &target);
    // Covers an empty key and a null target together.
    scheduler->unschedule("", nullptr);
    scheduler->unscheduleUpdate(nullptr);
    scheduler->unscheduleUpdate(&target);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->unscheduleScriptHandler(12345);
    EXPECT_FALSE(scheduler->isScheduled("missing", &target));
    EXPECT_FALSE(scheduler->isTargetPaused(&target));
    // A last update shows that the scheduler still works after these calls.
    scheduler->update(0.125f);
}

} // namespace
