/*
 * Runs the analytics sender against real loopback sockets and checks which records arrive, which
 * stay queued and which are stored again. A test fills the settings store, starts the sender,
 * waits for the listener or for a queue count, and stops the sender before it reads the stored
 * bytes. The last test drives the socket class alone, against a peer that hangs up.
 */
#include "AnalyticsTestSupport.h"

#include "services/TcpSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A TCP listener on 127.0.0.1 that collects what each connection sends
// until the peer closes. It stops after maxConnections or at its deadline,
// which by default only a connection that never comes reaches.
class LoopbackListener {
public:
    // Binding to port 0 lets the system pick a free port, which getsockname reads back. If any
    // step fails, port stays 0 and no thread starts.
    explicit LoopbackListener(size_t maxConnections, std::chrono::milliseconds lifetime = std::chrono::seconds(60),
                              bool closeAtOnce = false)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 8) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port = ntohs(address.sin_port);
        const auto deadline = Clock::now() + lifetime;
        worker = std::thread([this, maxConnections, deadline, closeAtOnce] {
            // Only this thread changes received, so its size can be read here without the lock.
            while (received.size() < maxConnections && Clock::now() < deadline) {
                pollfd waiting{fd, POLLIN, 0};
                // The 20 ms limit brings the loop back to its deadline check; a bare accept would
                // block for as long as nobody connects.
                if (::poll(&waiting, 1, 20) != 1)
                    continue;
                const int peer = ::accept(fd, nullptr, nullptr);
                if (peer < 0)
                    continue;
                std::string bytes;
                char chunk[1024];
                ssize_t n;
                // Reads until the peer closes (0) or an error (-1), so one entry holds the whole
                // of one connection. The deadline is not looked at here.
                while (!closeAtOnce && (n = ::read(peer, chunk, sizeof chunk)) > 0)
                    bytes.append(chunk, static_cast<size_t>(n));
                ::close(peer);
                std::lock_guard lock(mutex);
                received.push_back(bytes);
            }
        });
    }
    ~LoopbackListener()
    {
        // The join comes before the close because the worker still polls fd, and destroying a
        // joinable thread would end the process.
        if (worker.joinable())
            worker.join();
        ::close(fd);
    }
    // Joining first means the list is complete and no longer changes when it is copied. A second
    // call has nothing to join and returns the same list.
    std::vector<std::string> wait()
    {
        if (worker.joinable())
            worker.join();
        return received;
    }

    int port = 0;

private:
    int fd = -1;
    std::thread worker;
    std::mutex mutex;
    std::vector<std::string> received;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort()
{
    // With no connections allowed the worker leaves its loop at once. The port number is copied
    // for the caller before the destructor closes the socket.
    LoopbackListener listener(0, std::chrono::milliseconds(0));
    return listener.port;
}

// Tests the condition about every 2 ms and gives up after 60 s, so a stuck sender fails the test
// instead of hanging it.
template <typename Condition>
bool waitFor(Condition condition)
{
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The tag in byte 4 tells records apart, so a test can check their order after they were sent or
// stored.
AnalyticsRecord storedRecord(char tag)
{
    AnalyticsRecord record;
    record.bytes[0] = 7;
    record.bytes[2] = 0x02;
    record.bytes[3] = 0x68;
    record.bytes[4] = static_cast<uint8_t>(tag);
    return record;
}

class AnalyticsSendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.deviceConnected = true;
        analytics.configure(analyticsTest::environmentFor(state, store));
        analytics.setConnectTimeoutMs(1000);
    }
    void storeQueue(std::initializer_list<char> tags)
    {
        std::deque<AnalyticsRecord> queue;
        for (char tag : tags)
            queue.push_back(storedRecord(tag));
        state.saveAnalyticsQueue(queue, store);
    }
    std::vector<uint8_t> storedBytes() { return store.getDataForKey("analyticsPacket"); }

    // Members are destroyed in reverse order, so analytics goes first, while the state and store
    // it points to still exist.
    AppState state;
    analyticsTest::LockedStore store;
    Analytics analytics;
};

TEST_F(AnalyticsSendTest, SendsTheStoredQueueThenANewRecord)
{
    // Each record travels on its own connection: two stored ones and the one the first pass makes.
    LoopbackListener listener(3);
    ASSERT_NE(listener.port, 0);
    store.setStringForKey(Analytics::hostKey, "127.0.0.1");
    analytics.setPort(listener.port);
    storeQueue({'A', 'B'});

    ASSERT_TRUE(analytics.start(true));
    EXPECT_FALSE(analytics.start(true)); // already running
    // Waiting for the third connection to end before stopping gives the sender time to deliver
    // everything.
    const auto records = listener.wait();
    analytics.stopAndWait();

    ASSERT_EQ(records.size(), 3u);
    for (const std::string& record : records)
        ASSERT_EQ(record.size(), 616u);
    EXPECT_EQ(records[0][4], 'A');
    EXPECT_EQ(records[1][4], 'B');
    EXPECT_EQ(records[2][0], 7);
    EXPECT_EQ(records[2][284], 1); // the first pass counted one minute
    EXPECT_TRUE(storedBytes().empty());
    EXPECT_FALSE(analytics.isRunning());
}

TEST_F(AnalyticsSendTest, EmptyHostSendsNothingAndKeepsTheRecords)
{
    // The 400 ms lifetime is the time in which an unwanted connection would show up.
    LoopbackListener listener(1, std::chrono::milliseconds(400));
    analytics.setPort(listener.port);
    ASSERT_TRUE(analytics.start(true));
    ASSERT_TRUE(waitFor([&] { return analytics.queuedCount() == 1; }));
    EXPECT_TRUE(listener.wait().empty());
    analytics.queueUsagePacket();
    analytics.stop(); // returns at once; the thread stores the queue
    analytics.stopAndWait();
    EXPECT_EQ(storedBytes().size(), 2u * 616);
    EXPECT_EQ(analytics.queuedCount(), 0u);
}

TEST_F(AnalyticsSendTest, UnreachableHostKeepsTheQueueInOrder)
{
    store.setStringForKey(Analytics::hostKey, "127.0.0.1");
    analytics.setPort(closedPort());
    storeQueue({'A', 'B', 'C'});
    ASSERT_TRUE(analytics.start(true));
    // Three stored records and the new one make 4. The new one must come last, so its byte 284 is
    // at 3 * 616 + 284 = 2132.
    ASSERT_TRUE(waitFor([&] { return analytics.queuedCount() == 4; }));
    analytics.stopAndWait();
    const std::vector<uint8_t> stored = storedBytes();
    ASSERT_EQ(stored.size(), 4u * 616);
    EXPECT_EQ(stored[4], 'A');
    EXPECT_EQ(stored[616 + 4], 'B');
    EXPECT_EQ(stored[2 * 616 + 4], 'C');
    EXPECT_EQ(stored[3 * 616 + 284], 1);

    // The next start picks them up again.
    ASSERT_TRUE(analytics.start(false));
    // The four records are in memory when start returns and the stored copy is gone, so they are
    // not held twice.
    EXPECT_EQ(analytics.queuedCount(), 4u);
    EXPECT_TRUE(storedBytes().empty());
    analytics.stopAndWait();
}

TEST_F(AnalyticsSendTest, QueueIsCapped)
{
    std::deque<AnalyticsRecord> many(Analytics::maxQueuedRecords + 5, storedRecord('x'));
    // Only the last record is marked. The queue is 5 over the cap, so dropping from the back would
    // lose the mark.
    many.back().bytes[4] = 'z';
    state.saveAnalyticsQueue(many, store);
    ASSERT_TRUE(analytics.start(false));
    EXPECT_EQ(analytics.queuedCount(), Analytics::maxQueuedRecords);
    analytics.stopAndWait();
    const std::vector<uint8_t> stored = storedBytes();
    ASSERT_EQ(stored.size(), Analytics::maxQueuedRecords * 616);
    EXPECT_EQ(stored[stored.size() - 616 + 4], 'z'); // the newest are kept
}

TEST_F(AnalyticsSendTest, NotConfiguredDoesNotStart)
{
    Analytics bare;
    EXPECT_FALSE(bare.start(true));
    EXPECT_FALSE(bare.isRunning());
    bare.queueUsagePacket();
    EXPECT_EQ(bare.queuedCount(), 0u);
}

// A peer that closes the connection makes the write fail; no SIGPIPE ends
// the process.
TEST(TcpSocket, ClosedPeerFailsTheWrite)
{
    LoopbackListener listener(1, std::chrono::seconds(60), true);
    TcpSocket socket;
    EXPECT_EQ(socket.send("x", 1), -1);
    ASSERT_TRUE(socket.connect("127.0.0.1", listener.port));
    // Returns only after the worker has closed its end, so the peer is gone before the first
    // write.
    listener.wait();
    const std::string block(64 * 1024, 'x');
    int result = 0;
    // The first writes may still succeed, because the system buffers them until the peer's reset
    // arrives. The loop allows up to 200 blocks of 64 KB, about 12.5 MB, for the failure to show.
    for (int i = 0; i < 200 && result >= 0; ++i)
        result = socket.send(block.data(), block.size());
    EXPECT_EQ(result, -1);
    EXPECT_EQ(socket.send(nullptr, 3), 0);
    socket.close();
    EXPECT_FALSE(socket.isOpen());
    EXPECT_FALSE(socket.connect("127.0.0.1", closedPort()));
}

} // namespace
