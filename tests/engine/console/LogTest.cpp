#include "console/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> forwarded;
void collect(const char* line) { forwarded.emplace_back(line); }

} // namespace

TEST(LogTest, FormatsOneLineToStandardOutput)
{
    testing::internal::CaptureStdout();
    kite::log("%s=%d %.1f", "count", 42, 2.5);
    kite::log("%s\n", "report");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "count=42 2.5\nreport\n\n");
}

TEST(LogTest, LongMessagesAreNotTruncated)
{
    const std::string big(5000, 'x');
    testing::internal::CaptureStdout();
    kite::log("<%s>", big.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<" + big + ">\n");
}

TEST(LogTest, ForwarderReceivesLinesUntilCleared)
{
    forwarded.clear();
    kite::setLogForwarder(collect);
    testing::internal::CaptureStdout();
    kite::log("first %d", 1);
    kite::setLogForwarder(nullptr);
    kite::log("second");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(forwarded, std::vector<std::string>{"first 1"});
}
