#include "protocols/DeviceSecretsFile.h"
#include "../../support/FileEvents.h"
#include "../../support/LoggedLines.h"
#include "../../support/TempFolder.h"
#include "console/Log.h"
#include "protocols/AccessoryProtocol.h"
#include "protocols/ConfiguredDeviceSecrets.h"
#include "protocols/FamilyProtocols.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kite::test::keepLoggedLine;
using kite::test::loggedLines;

constexpr char validSecrets[] = "# made-up values\nkey = 0x1357 0x2468 0x9ABC 0xDEF0 0x0F1E 0x2D3C 0x4B5A 0x6978\n"
                                "round = 0x7C15\naddend = 33\n";

class SecretsFile : public ::testing::Test {
protected:
    ~SecretsFile() override { ::unsetenv(authenticationSecretsEnvironment); }

    // CTest runs the file's tests at once in separate processes: each keeps its own folder.
    kite::test::TempFolder folder;
    std::string path = folder / "device-secrets.txt";
    void write(const std::string& text) { folder.write("device-secrets.txt", text); }

    // Reads the file off the test's thread: a read that blocks fails the
    // test within its bound instead of hanging it. A FIFO's blocked reader
    // is let go by opening the FIFO for writing.
    static SecretsFileReading readWithinBound(const std::string& name)
    {
        std::future<SecretsFileReading> reading = std::async(std::launch::async, readSecretsFile, name);
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << name << " blocked the reading";
            releaseBlockedReader(name);
        }
        return reading.get();
    }
    static void releaseBlockedReader(const std::string& fifo)
    {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
};

TEST_F(SecretsFile, ReadsKeyRoundAndAddend)
{
    write(validSecrets);
    const SecretsFileReading reading = readSecretsFile(path);
    ASSERT_TRUE(reading.secrets) << reading.why;
    EXPECT_EQ(reading.secrets->key,
              (std::array<uint16_t, 8>{0x1357, 0x2468, 0x9ABC, 0xDEF0, 0x0F1E, 0x2D3C, 0x4B5A, 0x6978}));
    EXPECT_EQ(reading.secrets->roundConstant, 0x7C15);
    EXPECT_EQ(reading.secrets->answerAddend, 0x21);
    EXPECT_TRUE(reading.why.empty());
}

TEST_F(SecretsFile, RefusesMalformedFilesWithoutQuotingThem)
{
    const struct {
        std::string text;
        const char* why;
    } bad[] = {
        {"key = 1 2 3 4 5 6 7\nround = 1\naddend = 1\n", "eight 16-bit words"},
        {"key = 1 2 3 4 5 6 7 0x10000\nround = 1\naddend = 1\n", "eight 16-bit words"},
        {"key = 1 2 3 4 5 6 7 8\nround = 1\n", "must all be given"},
        {"key = 1 2 3 4 5 6 7 8\nround = 1\naddend = 256\n", "8-bit number"},
        {"key = 1 2 3 4 5 6 7 8\nround = 12ab\naddend = 1\n", "16-bit number"},
        {"key = 1 2 3 4 5 6 7 8\nround = 1\naddend = 1\nsalt = 4\n", "unknown value"},
        // Within the size bound, but one line too long to be a secrets line.
        {"# " + std::string(maxSecretsLineLength, 'x') + "\nkey = 1 2 3 4 5 6 7 8\nround = 1\naddend = 1\n",
         "longer than 256 characters"},
    };
    for (const auto& c : bad) {
        write(c.text);
        const SecretsFileReading reading = readSecretsFile(path);
        EXPECT_FALSE(reading.secrets) << c.text;
        EXPECT_NE(reading.why.find(c.why), std::string::npos) << reading.why;
        EXPECT_EQ(reading.why.find("0x10000"), std::string::npos);
    }
    const SecretsFileReading missing = readSecretsFile(path + ".absent");
    EXPECT_FALSE(missing.secrets);
    EXPECT_EQ(missing.why, "the secrets file cannot be read: No such file or directory");
}

// Whatever the name points at, the reading ends at once with the reason in
// words, and reads no more than a secrets file holds: a FIFO nobody writes
// to, a device that never ends, a folder, a file far larger than any
// secrets file (sparse, so that it costs no disk) and one that a line end
// never ends.
TEST_F(SecretsFile, NamesWhatIsNotASmallRegularFile)
{
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = folder / "large";
    {
        const int fd = ::open(large.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 100 * 1024 * 1024), 0);
        ::close(fd);
    }
    const std::string unended = folder.write("unended", std::string(maxSecretsFileBytes + 1, 'k'));
    const struct {
        std::string name;
        std::string why;
    } cases[] = {
        {fifo, "it is a FIFO, not a regular file"},
        {"/dev/zero", "it is a device, not a regular file"},
        {folder.path(), "it is a folder, not a regular file"},
        {large, "it holds 104857600 bytes, more than the 4096 a secrets file holds"},
        {unended, "it holds 4097 bytes, more than the 4096 a secrets file holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SecretsFileReading reading = readWithinBound(c.name);
        EXPECT_FALSE(reading.secrets);
        EXPECT_EQ(reading.why, c.why);
    }
}

// What is not a regular file is told from a look at the name and never
// opened: opening a FIFO takes a writer's data from whoever waits for it,
// and opening a device node can act on the device.
TEST_F(SecretsFile, OpensNoSpecialFileItIsNamed)
{
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    kite::test::FileEvents events(folder.path(), "fifo");
    ASSERT_TRUE(events.watching());
    const SecretsFileReading reading = readWithinBound(fifo);
    EXPECT_EQ(reading.why, "it is a FIFO, not a regular file");
    EXPECT_EQ(events.opens(), 0) << "the FIFO was opened";
}

// Making a protocol reads no file: a FIFO named as the secrets file, which
// a blocking read would wait on for ever, leaves every family's
// construction (the launch's resource check makes them all) at once.
TEST_F(SecretsFile, MakingAProtocolReadsNoSecrets)
{
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::setenv(authenticationSecretsEnvironment, fifo.c_str(), 1);
    std::future<bool> made = std::async(std::launch::async, [] {
        for (const uint8_t family : {2, 6, 7, 10, 11, 12})
            if (!createFamilyProtocol(family))
                return false;
        return true;
    });
    if (made.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "making a protocol opened the FIFO";
        releaseBlockedReader(fifo);
    }
    EXPECT_TRUE(made.get());
}

// The configured file is read once however often the secrets are asked
// for, and again when it is mended in place (same name, same file, new
// contents) or another name is given.
TEST_F(SecretsFile, ConfiguredSecretsAreReadAgainOnlyWhenTheFileChanges)
{
    write("key = 1 2\n");
    ::setenv(authenticationSecretsEnvironment, path.c_str(), 1);
    ConfiguredDeviceSecrets secrets(nullptr);
    loggedLines.clear();
    kite::setLogForwarder(keepLoggedLine);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(secrets.current());
    kite::setLogForwarder(nullptr);
    EXPECT_EQ(loggedLines.size(), 1u) << "read once";
    EXPECT_EQ(secrets.why(), "the key needs eight 16-bit words");
    EXPECT_EQ(secrets.source().path, path);
    EXPECT_TRUE(secrets.unchanged());

    const ino_t inode = [&] {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    }();
    write(validSecrets);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ASSERT_EQ(st.st_ino, inode) << "mended in place";
    EXPECT_FALSE(secrets.unchanged());
    ASSERT_TRUE(secrets.current());
    EXPECT_EQ(secrets.current()->answerAddend, 33);
    EXPECT_TRUE(secrets.why().empty());
    EXPECT_TRUE(secrets.unchanged());

    ::unsetenv(authenticationSecretsEnvironment);
    EXPECT_FALSE(secrets.unchanged());
    EXPECT_FALSE(secrets.current());
    EXPECT_TRUE(secrets.source().path.empty());
}

} // namespace
