/*
 * Checks the line logger through what reaches standard output, standard error and a forwarder
 * callback. A test captures a stream, logs, and compares the captured text exactly, the added
 * newline included. The forwarder setting and the `forwarded` list outlive a test, so a test that
 * uses them empties the list first and sets the forwarder back to null before it ends.
 */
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
    // The message's own line feed is kept and the logger adds another, hence the empty line after
    // "report".
    kite::log("%s\n", "report");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "count=42 2.5\nreport\n\n");
}

// Failures and warnings must reach standard error, where a user and a
// service manager look; ordinary lines stay on standard output.
TEST(LogTest, ErrorsAndWarningsGoToStandardErrorAndTheRestToStandardOutput)
{
    forwarded.clear();
    kite::setLogForwarder(collect);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    kite::log("info %d", 1);
    kite::logWarning("warning %s", "two");
    kite::logError("error %.1f", 3.0);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    kite::setLogForwarder(nullptr);
    EXPECT_EQ(out, "info 1\n");
    EXPECT_EQ(err, "warning two\nerror 3.0\n");
    // The forwarder gets all three levels in call order, without the newline that the streams get.
    EXPECT_EQ(forwarded, (std::vector<std::string>{"info 1", "warning two", "error 3.0"}));
}

TEST(LogTest, LongMessagesAreNotTruncated)
{
    // 16381 characters fill a 16 KiB line buffer with its newline and end;
    // 20000 take a second pass.
    for (size_t length : {5000u, 16381u, 16382u, 20000u}) {
        const std::string big(length, 'x');
        testing::internal::CaptureStdout();
        kite::log("%s", big.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), big + "\n") << length;
    }
    const std::string big(5000, 'x');
    testing::internal::CaptureStderr();
    kite::logError("<%s>", big.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "<" + big + ">\n");
}

TEST(LogTest, ForwarderReceivesLinesUntilCleared)
{
    forwarded.clear();
    kite::setLogForwarder(collect);
    testing::internal::CaptureStdout();
    kite::log("first %d", 1);
    kite::setLogForwarder(nullptr);
    kite::log("second");
    // Ends the capture; the text is dropped because the forwarder's list is the result here.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(forwarded, std::vector<std::string>{"first 1"});
}
