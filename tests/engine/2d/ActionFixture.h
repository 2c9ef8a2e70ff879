#pragma once

#include "2d/Action.h"
#include "2d/ActionManager.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "console/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kite::action_test {

// The log lines written while a test runs.
inline std::vector<std::string>& loggedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// An interval action that records every progress it is given and how
// often it was started and stopped.
struct Probe : ActionInterval {
    std::vector<float> seen;
    int starts = 0;
    int stops = 0;

    static Probe* create(float duration)
    {
        return createWith<Probe>([duration](Probe& p) { return p.initWithDuration(duration); });
    }
    void startWithTarget(Node* target) override
    {
        ++starts;
        ActionInterval::startWithTarget(target);
    }
    void stop() override
    {
        ++stops;
        ActionInterval::stop();
    }
    void update(float t) override { seen.push_back(t); }
    Probe* clone() const override { return create(_duration); }
    Probe* reverse() const override { return create(_duration); }
};

// seen matches want within float rounding.
inline void expectProgress(const std::vector<float>& seen, const std::vector<float>& want)
{
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(seen[i], want[i], 1e-5f) << "update " << i;
    }
}

// A manager of its own, one retained node and the log captured; the pool
// takes back everything the test autoreleased.
class ActionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = new ActionManager;
        node = Node::create();
        node->retain();
        loggedLines().clear();
        setLogForwarder([](const char* line) { loggedLines().emplace_back(line); });
    }
    void TearDown() override
    {
        setLogForwarder(nullptr);
        manager->release();
        node->release();
    }
    // Adds action to the node, running, and steps the manager once per dt.
    void run(Action* action, const std::vector<float>& dts)
    {
        manager->addAction(action, node, false);
        for (float dt : dts) {
            manager->update(dt);
        }
    }

    AutoreleasePool pool;
    ActionManager* manager = nullptr;
    Node* node = nullptr;
};

} // namespace kite::action_test
