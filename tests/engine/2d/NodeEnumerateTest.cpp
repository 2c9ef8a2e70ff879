/*
 * Checks the name patterns of Node::enumerateChildren on a small fixed tree. The helper find runs
 * a pattern from the root and joins the names in the order visited, so the tests compare both the
 * selection and the order. Log lines are caught through a forwarder to check the message for an
 * invalid pattern.
 */
#include "../base/EventStage.h"

#include "2d/Node.h"
#include "console/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;

namespace {

// The forwarder is a plain function and cannot carry a fixture, so its lines are kept in a static
// vector that has to be cleared before use.
std::vector<std::string>& enumerateLogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void keepLine(const char* line) { enumerateLogLines().emplace_back(line); }

class NodeEnumerateTest : public ::testing::Test {
protected:
    NodeEnumerateTest()
    {
        // root: a (a1, a2 (deep)), b (b1), ab, "x-y" (x1)
        root = Node::create();
        Node* a = add(root, "a");
        add(a, "a1");
        add(add(a, "a2"), "deep");
        add(add(root, "b"), "b1");
        add(root, "ab");
        add(add(root, "x-y"), "x1");
    }

    static Node* add(Node* parent, const std::string& name)
    {
        Node* node = Node::create();
        parent->addChild(node, 0, name);
        return node;
    }

    std::string find(const std::string& pattern, int stopAfter = 0)
    {
        std::string out;
        int count = 0;
        root->enumerateChildren(pattern, [&](Node* node) {
            out += (out.empty() ? "" : " ") + node->getName();
            // The count is at least 1 here, so a stopAfter of 0 never matches and the search runs
            // to its end.
            return ++count == stopAfter;
        });
        return out;
    }

    EventStage stage;
    Node* root = nullptr;
};

TEST_F(NodeEnumerateTest, PatternsSelectChildrenByWholeNamePerLevel)
{
    // A leading // searches all depths, nearer levels first. A closing /.. looks for the name one
    // level down, so "a1/.." finds a1 below a; x1, whose parent is "x-y", is not found that way.
    const struct {
        const char* pattern;
        const char* found;
    } cases[] = {
        {"a", "a"},     {"a.*", "a ab"},       {"a/a.", "a1 a2"}, {"//a.", "ab a1 a2"}, {"//.*1", "a1 b1 x1"},
        {"a/../", ""},  {".*/..", "a1 a2 b1"}, {"a1/..", "a1"},   {"//", ""},           {"/..", ""},
        {"b/b1", "b1"}, {"//deep", "deep"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find(c.pattern), c.found) << c.pattern;
    }
}

TEST_F(NodeEnumerateTest, TheCallbackStopsTheSearch)
{
    EXPECT_EQ(find("//.*", 3), "a b ab");
    EXPECT_EQ(find("//.*1", 1), "a1");
}

TEST_F(NodeEnumerateTest, AnInvalidPatternMatchesNothingAndSaysSo)
{
    enumerateLogLines().clear();
    setLogForwarder(keepLine);
    const std::string found = find("//a(");
    // The forwarder is removed before the checks, so that a failing one cannot leave it installed.
    setLogForwarder(nullptr);
    EXPECT_EQ(found, "");
    ASSERT_EQ(enumerateLogLines().size(), 1u);
    EXPECT_NE(enumerateLogLines()[0].find("\"//a(\" is not a valid name pattern"), std::string::npos)
        << enumerateLogLines()[0];
}

} // namespace
