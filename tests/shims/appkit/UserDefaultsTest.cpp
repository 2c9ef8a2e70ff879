#include "appkit/UserDefaults.h"

#include "appkit/StandardFolders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "../../support/TempFolder.h"

using appkit::PlistValue;
using appkit::UserDefaults;
using appkit::UserDefaultsSettling;

TEST(UserDefaults, ValuesPersistOnlyOnceSynchronized)
{
    kite::test::TempFolder folder;
    const std::string path = folder / "nested/defaults.plist";
    {
        UserDefaults store(path);
        store.setObject("volume", PlistValue(int64_t{5}));
        store.setObject("name", PlistValue("Scout"));
        store.setObject("blob", PlistValue(PlistValue::Bytes{1, 2, 3}));
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_TRUE(store.synchronize());

        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);

        store.removeObject("name");
        UserDefaults other(path);
        EXPECT_EQ(other.stringForKey("name"), "Scout");
    }
    UserDefaults reread(path); // the destructor wrote the removal
    EXPECT_FALSE(reread.objectForKey("name"));
    EXPECT_EQ(reread.objectForKey("volume")->integerValue(), 5);
    EXPECT_EQ(reread.dataForKey("blob"), (PlistValue::Bytes{1, 2, 3}));
    EXPECT_FALSE(reread.stringForKey("volume")) << "numbers are not strings";
    EXPECT_FALSE(reread.dataForKey("volume"));
}

// A link planted at the settings file's name is replaced, never written
// through: its target keeps its bytes, and the new file is the owner's.
TEST(UserDefaults, ALinkAtTheFileIsReplacedNotFollowed)
{
    kite::test::TempFolder folder;
    const std::string outside = folder.write("outside.txt", "text outside");
    const std::string path = folder / "defaults.plist";
    ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0);
    {
        UserDefaults store(path);
        store.setObject("volume", PlistValue(int64_t{5}));
        ASSERT_TRUE(store.synchronize());
    }
    EXPECT_EQ(kite::test::TempFolder::read(outside), "text outside");
    struct stat status {};
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(UserDefaults(path).objectForKey("volume")->integerValue(), 5);
}

// A settings file the store cannot read is moved aside, byte for byte,
// before the store starts empty, so that the next write does not destroy
// what a user could still recover; a second one does not replace the first.
TEST(UserDefaults, UnreadableFileIsKeptBesideTheNewOne)
{
    const std::string unreadable[] = {
        "<plist><array/></plist>",
        "not a property list",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key><integer>1",
        std::string("\0\xff\0\xfe", 4),
        "",
    };
    for (const std::string& contents : unreadable) {
        SCOPED_TRACE(contents);
        kite::test::TempFolder folder;
        const std::string path = folder.write("defaults.plist", contents);
        {
            UserDefaults store(path);
            EXPECT_FALSE(store.objectForKey("a"));
            EXPECT_FALSE(std::filesystem::exists(path));
            EXPECT_EQ(store.trouble(),
                      path + " cannot be read; it is kept as " + path + ".unreadable, starting on defaults");
            store.setObject("a", PlistValue(int64_t{2}));
            ASSERT_TRUE(store.synchronize());
        }
        EXPECT_EQ(kite::test::TempFolder::read(folder / "defaults.plist.unreadable"), contents);
        EXPECT_EQ(UserDefaults(path).objectForKey("a")->integerValue(), 2);
        EXPECT_EQ(UserDefaults(path).trouble(), "") << "a file that reads is no trouble";

        folder.write("defaults.plist", "broken again");
        UserDefaults second(path);
        EXPECT_EQ(kite::test::TempFolder::read(folder / "defaults.plist.unreadable"), contents);
        EXPECT_EQ(kite::test::TempFolder::read(folder / "defaults.plist.unreadable.2"), "broken again");
    }
}

// A folder where the settings file belongs: the store starts empty, says
// so once however often its writes fail, and leaves the folder as it is.
TEST(UserDefaults, AFolderInPlaceOfTheFileIsSaidOnceAndLeftAlone)
{
    kite::test::TempFolder folder;
    const std::string path = folder / "defaults.plist";
    std::filesystem::create_directories(path + "/inside");
    testing::internal::CaptureStderr();
    {
        UserDefaults store(path);
        EXPECT_FALSE(store.objectForKey("a"));
        store.setObject("a", PlistValue(int64_t{2}));
        EXPECT_FALSE(store.synchronize());
        EXPECT_FALSE(store.synchronize());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "user defaults: " + path +
                        " is a folder, not a settings file; starting on defaults, which cannot be saved there\n");
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
}

TEST(UserDefaults, FailedWriteKeepsChangesPending)
{
    kite::test::TempFolder folder;
    const std::string path = folder / "defaults.plist";
    // A folder in the file's place makes the final rename fail.
    folder.write("defaults.plist/keep", "mine");
    {
        UserDefaults store(path);
        store.setObject("a", PlistValue(int64_t{2}));
        EXPECT_FALSE(store.synchronize());
        EXPECT_EQ(kite::test::TempFolder::read(folder / "defaults.plist/keep"), "mine");

        std::filesystem::remove_all(path);
        EXPECT_TRUE(store.synchronize()) << "the change is still pending";
    }
    EXPECT_EQ(UserDefaults(path).objectForKey("a")->integerValue(), 2);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

namespace {

// Runs body in a child process, as another program editing the settings
// while this one runs would, and waits for it.
template <typename Body>
void inAnotherProcess(Body body)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

PlistValue::Dictionary onDisk(const std::string& path)
{
    const std::string text = kite::test::TempFolder::read(path);
    auto root = appkit::parsePropertyList(text.data(), text.size());
    return root && root->type() == PlistValue::Type::Dictionary ? root->dictionary() : PlistValue::Dictionary{};
}

} // namespace

// A key another program writes while the store is open is read at the next
// lookup, and the store's own writes replace only the keys it changed: the
// other program's key, and its change to a key this one left alone, stay;
// a key this one changed meanwhile keeps this one's value.
TEST(UserDefaults, KeysWrittenByAnotherProgramAreReadAndKept)
{
    kite::test::TempFolder folder;
    const std::string path = folder / "defaults.plist";
    UserDefaults store(path);
    store.setObject("volume", PlistValue(int64_t{5}));
    store.setObject("theme", PlistValue("dark"));
    store.setObject("gone", PlistValue("soon"));
    ASSERT_TRUE(store.synchronize());

    store.setObject("volume", PlistValue(int64_t{6})); // pending when the other writes
    inAnotherProcess([&] {
        UserDefaults other(path);
        other.setObject("DeviceSecretsFile", PlistValue("/srv/secrets"));
        other.setObject("volume", PlistValue(int64_t{1}));
        other.setObject("theme", PlistValue("light"));
        other.removeObject("gone");
        other.synchronize();
    });
    EXPECT_EQ(store.stringForKey("DeviceSecretsFile"), "/srv/secrets");
    EXPECT_EQ(store.stringForKey("theme"), "light");
    EXPECT_FALSE(store.objectForKey("gone"));
    EXPECT_EQ(store.objectForKey("volume")->integerValue(), 6) << "a change not yet written is newer";

    ASSERT_TRUE(store.synchronize());
    store.setObject("name", PlistValue("Scout"));
    ASSERT_TRUE(store.synchronize());
    PlistValue::Dictionary written = onDisk(path);
    EXPECT_EQ(written.at("DeviceSecretsFile").string(), "/srv/secrets");
    EXPECT_EQ(written.at("theme").string(), "light");
    EXPECT_EQ(written.at("volume").integerValue(), 6);
    EXPECT_EQ(written.at("name").string(), "Scout");
    EXPECT_EQ(written.count("gone"), 0u);

    // A write with no lookup since the other program's reads the file again
    // first: what it wrote meanwhile is neither lost nor undone.
    store.setObject("name", PlistValue("Scout 2"));
    inAnotherProcess([&] {
        UserDefaults other(path);
        other.setObject("late", PlistValue("kept"));
        other.setObject("theme", PlistValue("sepia"));
        other.synchronize();
    });
    ASSERT_TRUE(store.synchronize());
    written = onDisk(path);
    EXPECT_EQ(written.at("late").string(), "kept");
    EXPECT_EQ(written.at("theme").string(), "sepia");
    EXPECT_EQ(written.at("name").string(), "Scout 2");

    // The same file edited in place, as a text editor would.
    {
        const std::string text = kite::test::TempFolder::read(path);
        const std::string from = "<string>/srv/secrets</string>";
        std::string edited = text;
        edited.replace(edited.find(from), from.size(), "<string>/srv/other-secrets</string>");
        inAnotherProcess([&] {
            FILE* file = std::fopen(path.c_str(), "r+");
            std::fwrite(edited.data(), 1, edited.size(), file);
            std::fclose(file);
        });
    }
    EXPECT_EQ(store.stringForKey("DeviceSecretsFile"), "/srv/other-secrets");
}

// A file another program leaves unreadable (half written, or not a property
// list) costs none of the values read before; the store's next write keeps
// it aside rather than replace it.
TEST(UserDefaults, AFileBrokenWhileOpenIsKeptAsideBeforeTheNextWrite)
{
    kite::test::TempFolder folder;
    const std::string path = folder / "defaults.plist";
    UserDefaults store(path);
    store.setObject("volume", PlistValue(int64_t{5}));
    ASSERT_TRUE(store.synchronize());

    testing::internal::CaptureStderr();
    folder.write("defaults.plist", "<?xml version=\"1.0\"?><plist><dict><key>half");
    EXPECT_EQ(store.objectForKey("volume")->integerValue(), 5);
    EXPECT_EQ(store.objectForKey("volume")->integerValue(), 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "user defaults: " + path + " changed on disk and cannot be read; keeping the settings read before\n")
        << "said once for one change";

    EXPECT_EQ(store.takeSetAsideName(), "") << "nothing is set aside before a write";
    store.setObject("name", PlistValue("Scout"));
    ASSERT_TRUE(store.synchronize());
    EXPECT_EQ(kite::test::TempFolder::read(path + ".unreadable"), "<?xml version=\"1.0\"?><plist><dict><key>half");
    EXPECT_EQ(store.takeSetAsideName(), path + ".unreadable");
    EXPECT_EQ(store.takeSetAsideName(), "") << "said once";
    const PlistValue::Dictionary written = onDisk(path);
    EXPECT_EQ(written.at("volume").integerValue(), 5);
    EXPECT_EQ(written.at("name").string(), "Scout");

    // A file far larger than any settings file is not read into memory,
    // at a launch nor while the store is open, though it is a property list
    // that would read.
    const std::string large = folder / "large.plist";
    const std::string head = "<plist><dict><key>volume</key><integer>9</integer><key>pad</key><string>";
    const std::string tail = "</string></dict></plist>";
    const std::string largeText =
        head + std::string(UserDefaults::maxUserDefaultsFileBytes + 1 - head.size() - tail.size(), 'x') + tail;
    ASSERT_TRUE(appkit::parsePropertyList(largeText.data(), largeText.size())) << "it would read";
    {
        std::ofstream(large) << largeText;
    }
    std::filesystem::rename(large, path);
    EXPECT_EQ(store.objectForKey("volume")->integerValue(), 5);
    EXPECT_EQ(store.stringForKey("name"), "Scout");
    UserDefaults launched(path);
    EXPECT_FALSE(launched.objectForKey("volume"));
    EXPECT_EQ(std::filesystem::file_size(path + ".unreadable.2"), UserDefaults::maxUserDefaultsFileBytes + 1);
}

// The program writes back all it holds, changed or not. A key set to the
// value it already holds is not the program's change: another program's
// change to it, saved the way an editor saves (a new file renamed over the
// old) before this store writes, stays; a key given a new value is written.
TEST(UserDefaults, AKeySetToTheValueItHoldsKeepsAnotherProgramsChange)
{
    kite::test::TempFolder folder;
    const std::string path = folder / "defaults.plist";
    UserDefaults store(path);
    store.setObject("config0.graticule", PlistValue(int64_t{31}));
    store.setObject("config0.demo", PlistValue(PlistValue::Bytes{6, 1, 1, 0}));
    store.setObject("config0.units", PlistValue(int64_t{0}));
    ASSERT_TRUE(store.synchronize());
    const std::string written = kite::test::TempFolder::read(path);

    store.setObject("config0.graticule", PlistValue(int64_t{31}));
    store.setObject("config0.demo", PlistValue(PlistValue::Bytes{6, 1, 1, 0}));
    store.setObject("config0.units", PlistValue(int64_t{0}));
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(kite::test::TempFolder::read(path), written) << "nothing changed, nothing is written";

    PlistValue::Dictionary edited = onDisk(path);
    edited.insert_or_assign("config0.graticule", PlistValue(int64_t{7}));
    edited.insert_or_assign("config0.demo", PlistValue(PlistValue::Bytes{0, 1, 1, 0}));
    const std::string text = appkit::serializePropertyList(PlistValue(edited));
    store.setObject("config0.graticule", PlistValue(int64_t{31}));
    store.setObject("config0.demo", PlistValue(PlistValue::Bytes{6, 1, 1, 0}));
    inAnotherProcess([&] {
        const std::string saved = folder.write("defaults.plist.new", text);
        std::rename(saved.c_str(), path.c_str());
    });
    store.setObject("config0.units", PlistValue(int64_t{1}));
    ASSERT_TRUE(store.synchronize());
    const PlistValue::Dictionary now = onDisk(path);
    EXPECT_EQ(now.at("config0.graticule").integerValue(), 7);
    EXPECT_EQ(now.at("config0.demo").data(), (PlistValue::Bytes{0, 1, 1, 0}));
    EXPECT_EQ(now.at("config0.units").integerValue(), 1);
}

// Another program saving the file in place empties it and writes it in
// two halves, 5 ms apart. A store that reads it in between waits for the
// second half instead of setting aside a file that is only half written:
// nothing is kept aside, and every key the other program wrote is read and
// stays in the file after this store's write.
TEST(UserDefaults, AFileCaughtHalfWrittenIsReadAgainOnceWhole)
{
    kite::test::TempFolder folder;
    const std::string path = folder / "defaults.plist";
    PlistValue::Dictionary theirs;
    for (int key = 0; key < 560; ++key)
        theirs.insert_or_assign("other." + std::to_string(key), PlistValue(int64_t{key}));
    const std::string text = appkit::serializePropertyList(PlistValue(theirs));

    std::mutex mutex;
    std::condition_variable changed;
    bool halfWritten = false;
    bool seenHalf = false;
    bool done = false;
    UserDefaultsSettling settling;
    settling.bound = std::chrono::seconds(30); // generous: a loaded machine
    settling.step = std::chrono::milliseconds(1);
    settling.pause = [&](std::chrono::steady_clock::duration step) {
        {
            std::lock_guard lock(mutex);
            seenHalf = true;
        }
        changed.notify_all();
        std::this_thread::sleep_for(step);
    };
    UserDefaults store(path, settling);
    store.setObject("mine", PlistValue("before"));
    ASSERT_TRUE(store.synchronize());

    std::thread writer([&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        const size_t half = text.size() / 2;
        ASSERT_EQ(::write(fd, text.data(), half), static_cast<ssize_t>(half));
        std::unique_lock lock(mutex);
        halfWritten = true;
        changed.notify_all();
        // Until the store has read the half file (bounded, for a store
        // that never waits).
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return seenHalf || done; });
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the other program's own pace
        const size_t rest = text.size() - half;
        ASSERT_EQ(::write(fd, text.data() + half, rest), static_cast<ssize_t>(rest));
        ::close(fd);
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return halfWritten; }));
    }
    store.setObject("mine", PlistValue("after"));
    const bool synchronized = store.synchronize();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    writer.join();

    EXPECT_TRUE(synchronized);
    EXPECT_TRUE(seenHalf) << "the store read the file half written";
    EXPECT_FALSE(std::filesystem::exists(path + ".unreadable")) << "a file being written is not damaged";
    EXPECT_EQ(store.takeSetAsideName(), "");
    const PlistValue::Dictionary now = onDisk(path);
    EXPECT_EQ(now.size(), theirs.size() + 1);
    EXPECT_EQ(now.at("other.559").integerValue(), 559);
    EXPECT_EQ(now.at("mine").string(), "after");
}

TEST(UserDefaults, StandardStoreLivesInTheConfigFolder)
{
    kite::test::TempFolder folder;
    appkit::setStandardFolderOverride(appkit::StandardFolder::Config, folder.path());
    UserDefaults::resetStandard();
    UserDefaults::standard().setObject("k", PlistValue(true));
    EXPECT_TRUE(UserDefaults::standard().synchronize());
    EXPECT_EQ(UserDefaults::standard().path(), folder / "morvane-scout/defaults.plist");
    EXPECT_TRUE(std::filesystem::exists(folder / "morvane-scout/defaults.plist"));
    UserDefaults::resetStandard();
    appkit::setStandardFolderOverride(appkit::StandardFolder::Config, "");
}

// A child process flushes ever new contents until it is killed; whenever it
// dies, the file must hold one whole generation, never a torn mix.
TEST(UserDefaults, KilledWhileFlushingLeavesOldOrNewFile)
{
    kite::test::TempFolder folder;
    const std::string path = folder / "defaults.plist";
    const size_t blobSize = 256 * 1024;
    for (int round = 0; round < 6; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            UserDefaults store(path);
            for (int64_t generation = 1;; ++generation) {
                store.setObject("generation", PlistValue(generation));
                store.setObject("blob",
                                PlistValue(PlistValue::Bytes(blobSize, static_cast<unsigned char>(generation))));
                store.synchronize();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 23 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        if (!std::filesystem::exists(path)) {
            continue; // killed before its first flush finished
        }
        const std::string text = kite::test::TempFolder::read(path);
        const auto root = appkit::parsePropertyList(text.data(), text.size());
        ASSERT_TRUE(root) << "torn file after round " << round;
        const auto& entries = root->dictionary();
        const auto generation = static_cast<unsigned char>(entries.at("generation").integer());
        EXPECT_EQ(entries.at("blob").data(), PlistValue::Bytes(blobSize, generation));
    }
}
