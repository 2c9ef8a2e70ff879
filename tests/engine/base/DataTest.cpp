/*
 * Checks a byte buffer that owns one heap block: when it duplicates the bytes, when it passes the
 * block on and when it leaves everything as it was. Comparing block addresses tells a copy from a
 * transfer, since the contents look the same in both cases. Most edge cases concern sources that
 * are empty or lie in the buffer's own block.
 */
#include "base/Data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

using kite::Data;

namespace {

Data makeData(const std::string& text)
{
    Data d;
    d.copy(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int64_t>(text.size()));
    return d;
}

// Takes the length from getSize, because the block carries no terminating zero.
std::string text(const Data& d)
{
    return std::string(reinterpret_cast<const char*>(d.getBytes()), static_cast<size_t>(d.getSize()));
}

// Ownership passes to the Data that adopts the block. It comes from malloc to match the free that
// ends its life, and holds exactly the characters, without a terminator.
unsigned char* mallocText(const char* s)
{
    auto* block = static_cast<unsigned char*>(std::malloc(std::strlen(s)));
    std::memcpy(block, s, std::strlen(s));
    return block;
}

} // namespace

TEST(DataTest, CopyDuplicatesAndMoveTransfers)
{
    Data a = makeData("spectrum");
    Data b(a);
    EXPECT_NE(b.getBytes(), a.getBytes());
    EXPECT_EQ(text(b), "spectrum");

    Data c;
    c = a;
    EXPECT_NE(c.getBytes(), a.getBytes());
    EXPECT_EQ(text(c), "spectrum");

    unsigned char* bytes = a.getBytes();
    Data d(std::move(a));
    EXPECT_EQ(d.getBytes(), bytes);
    EXPECT_EQ(a.getBytes(), nullptr);
    EXPECT_EQ(a.getSize(), 0);

    Data e = makeData("old");
    e = std::move(d);
    EXPECT_EQ(e.getBytes(), bytes);
    EXPECT_TRUE(d.isNull());

    Data& self = e;
    // The other name hides the self-assignment. Freeing the old block before taking the source
    // would destroy the very bytes to be kept.
    e = std::move(self);
    e = self;
    EXPECT_EQ(e.getBytes(), bytes);
    EXPECT_EQ(text(e), "spectrum");
}

// Constructing from an empty buffer gives a null one, but assigning an empty buffer leaves the
// target's bytes in place.
TEST(DataTest, EmptySourcesGiveEmptyBuffers)
{
    Data empty;
    Data copied(empty);
    EXPECT_TRUE(copied.isNull());
    EXPECT_EQ(copied.getBytes(), nullptr);
    EXPECT_TRUE(Data::Null.isNull());

    Data target = makeData("kept");
    target = empty; // assignment goes through copy(), which ignores size 0
    EXPECT_EQ(text(target), "kept");
}

TEST(DataTest, CopyRules)
{
    Data d = makeData("abcdef");
    unsigned char* own = d.getBytes();
    const unsigned char other[] = {1, 2, 3};

    // A size of zero or less returns 0 and leaves the held bytes alone.
    EXPECT_EQ(d.copy(other, 0), 0);
    EXPECT_EQ(d.copy(other, -5), 0);
    EXPECT_EQ(text(d), "abcdef");

    // Copying from the start of its own block shortens the content to "abc" and keeps the address.
    EXPECT_EQ(d.copy(own, 3), 3);
    EXPECT_EQ(d.getBytes(), own);
    EXPECT_EQ(text(d), "abc");

    EXPECT_EQ(d.copy(other, 3), 3);
    EXPECT_EQ(d.getSize(), 3);
    EXPECT_EQ(std::memcmp(d.getBytes(), other, 3), 0);
}

TEST(DataTest, SourcesInsideTheOwnBlock)
{
    Data d;
    const unsigned char counting[] = {1, 2, 3, 4, 5, 6, 7, 8};
    d.copy(counting, 8);
    // The source is the second half of the same block, so its bytes must be read before that block
    // is given up or overwritten.
    EXPECT_EQ(d.copy(d.getBytes() + 4, 4), 4);
    EXPECT_EQ(std::vector<unsigned char>(d.getBytes(), d.getBytes() + d.getSize()),
              (std::vector<unsigned char>{5, 6, 7, 8}));

    unsigned char* bytes = d.getBytes();
    d.move(d);
    EXPECT_EQ(d.getBytes(), bytes);
    EXPECT_EQ(d.getSize(), 4);
}

TEST(DataTest, AdoptAndTakeBytes)
{
    Data d;
    unsigned char* block = mallocText("adopted");
    d.adoptBytes(block, 7);
    EXPECT_EQ(d.getBytes(), block);
    EXPECT_EQ(text(d), "adopted");

    // The block held before is freed; the sanitizer build reports a leak
    // otherwise.
    d.adoptBytes(mallocText("next"), 4);
    EXPECT_EQ(text(d), "next");

    // Starts at -1 so that the 4 below can only have been written by takeBytes.
    int64_t size = -1;
    unsigned char* taken = d.takeBytes(&size);
    EXPECT_EQ(size, 4);
    EXPECT_TRUE(d.isNull());
    // takeBytes gives ownership to the caller, and the emptied Data no longer frees the block.
    std::free(taken);

    d.adoptBytes(mallocText("x"), 1);
    // The size output is optional; the block is handed over in the same way.
    taken = d.takeBytes(nullptr);
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(d.getBytes(), nullptr);
    EXPECT_EQ(d.getSize(), 0);
    std::free(taken);

    d = makeData("gone");
    d.clear();
    EXPECT_TRUE(d.isNull());
}
