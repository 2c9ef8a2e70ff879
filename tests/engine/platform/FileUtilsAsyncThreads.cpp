/*
 * Tests the callback forms of the file calls, whose results arrive while the main thread steps the
 * scheduler. Each test makes its requests and then loops in pumpUntil until a callback has changed
 * a local variable. The callbacks capture those locals by reference, so a test has to wait for
 * them before it returns.
 */
#include "platform/FileUtils.h"

#include "base/Director.h"
#include "base/Scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FileUtilsTestSupport.h"

namespace {

// Runs scheduler steps on this (the main) thread until done() holds.
template <typename Done>
bool pumpUntil(Done done)
{
    // The limit turns a lost callback into a failed assertion instead of a hang. The condition is
    // tested first, so one that already holds returns without a scheduler step.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        kite::Director::getInstance()->getScheduler()->update(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class FileUtilsAsyncTest : public FileUtilsTest {
protected:
    void SetUp() override
    {
        FileUtilsTest::SetUp();
        ASSERT_NE(kite::Director::getInstance(), nullptr);
    }
    const std::thread::id mainThread = std::this_thread::get_id();
};

} // namespace

TEST_F(FileUtilsAsyncTest, CallbackRunsLaterOnTheMainThread)
{
    bool called = false;
    // Starts as true so that the false seen later must come from the callback.
    bool exists = true;
    std::thread::id ranOn;
    files->isFileExist("missing.txt", [&](bool result) {
        called = true;
        exists = result;
        ranOn = std::this_thread::get_id();
    });
    EXPECT_FALSE(called) << "the call returns before the callback";
    ASSERT_TRUE(pumpUntil([&] { return called; }));
    EXPECT_FALSE(exists);
    EXPECT_EQ(ranOn, mainThread);
}

TEST_F(FileUtilsAsyncTest, RequestsCompleteInRequestOrder)
{
    const std::string path = root / "a.txt";
    std::vector<std::string> events;
    files->writeStringToFile("written", path, [&](bool ok) { events.push_back(ok ? "write" : "write failed"); });
    files->getStringFromFile(path, [&](std::string text) { events.push_back("read " + text); });
    // Resolved now, while the file does not exist yet: an empty text.
    files->getStringFromFile("a.txt", [&](std::string text) { events.push_back("relative '" + text + "'"); });
    // Seven is the length of "written", so the size request ran after the write.
    files->getFileSize(path, [&](int64_t size) { events.push_back("size " + std::to_string(size)); });
    files->renameFile(root.path() + "/", "a.txt", "b.txt", [&](bool ok) { events.push_back(ok ? "rename" : "no"); });
    // A missing folder still completes, with an empty list; otherwise the count of seven events
    // would not be reached.
    files->listFilesRecursivelyAsync(root / "none", [&](std::vector<std::string> list) {
        events.push_back("listed " + std::to_string(list.size()));
    });
    files->removeFile(root / "b.txt", [&](bool ok) { events.push_back(ok ? "removed" : "kept"); });
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 7; }));
    EXPECT_EQ(events, (std::vector<std::string>{"write", "read written", "relative ''", "size 7", "rename", "listed 0",
                                                "removed"}));
}

TEST_F(FileUtilsAsyncTest, ValuesToWriteAreTheRequestsOwn)
{
    // The inner block moves the map away, changes the path and destroys both before anything is
    // pumped. The write can then succeed under the right name only if the request keeps its own
    // values.
    bool done = false;
    {
        kite::ValueMap map{{"k", kite::Value(5)}, {"none", kite::Value()}};
        std::string path = root / "m.plist";
        files->writeValueMapToFile(std::move(map), path, [&](bool ok) { done = ok; });
        path.assign("changed after the call");
    }
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(files->getValueMapFromFile(root / "m.plist").at("k"), kite::Value(5));
}

TEST_F(FileUtilsAsyncTest, RequestFromAnotherThreadCompletesOnTheMainThread)
{
    root.write("d/x", "");
    std::vector<std::string> listed;
    std::thread::id ranOn;
    bool called = false;
    // The pool exists already (earlier tests); a worker thread makes the request.
    std::thread requester([&] {
        files->listFilesAsync(root / "d", [&](std::vector<std::string> list) {
            listed = std::move(list);
            ranOn = std::this_thread::get_id();
            called = true;
        });
    });
    // Joining first ensures the request has been made before the main thread starts pumping.
    requester.join();
    ASSERT_TRUE(pumpUntil([&] { return called; }));
    EXPECT_EQ(ranOn, mainThread);
    // The file x plus the "./" and "../" entries that a plain listing includes.
    EXPECT_EQ(listed.size(), 3u);
}

TEST_F(FileUtilsAsyncTest, EmptyCallbackIsRefused)
{
    // An empty std::function is the callback here. Since requests complete in order, the query
    // that follows would find the folder if this one had been carried out. In that case marker
    // stays false and the wait runs into its time limit.
    files->createDirectory(root / "never", std::function<void(bool)>());
    bool marker = false;
    files->isDirectoryExist(root / "never", [&](bool exists) { marker = !exists; });
    ASSERT_TRUE(pumpUntil([&] { return marker; }));
}
