#include "CleanShutdownMark.h"

#include "../support/FileModes.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

using Outcome = CleanShutdownMark::Taken::Outcome;

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// A failure names what the launch found.
inline void PrintTo(Outcome outcome, std::ostream* out)
{
    switch (outcome) {
    case Outcome::Absent:
        *out << "Absent";
        return;
    case Outcome::Removed:
        *out << "Removed";
        return;
    case Outcome::Unremovable:
        *out << "Unremovable";
        return;
    case Outcome::Obstructed:
        *out << "Obstructed";
        return;
    }
    *out << "Outcome " << static_cast<int>(outcome);
}

namespace {

// A clean exit leaves the mark and the next launch takes it away once; a
// launch after one that did not end so finds none.
TEST(CleanShutdownMarkTest, EachCleanExitIsFoundByOneLaunch)
{
    const kite::test::TempFolder folder;
    const CleanShutdownMark mark(folder.path() + "/");
    EXPECT_EQ(mark.takeAtLaunch().outcome, Outcome::Absent);
    ASSERT_TRUE(mark.leaveAtExit());
    EXPECT_EQ(kite::test::permissionBits(folder / CleanShutdownMark::fileName), kite::test::FileMode(0600));
    const CleanShutdownMark::Taken taken = mark.takeAtLaunch();
    EXPECT_EQ(taken.outcome, Outcome::Removed);
    EXPECT_TRUE(taken.endedCleanly());
    EXPECT_EQ(taken.reason, "");
    EXPECT_FALSE(mark.takeAtLaunch().endedCleanly());
}

// What stands at the mark's name when the program ends (a link planted in a
// folder others may write, a file, a link to nowhere) is replaced by a mark
// of its own: the file a link points to is neither truncated nor written.
TEST(CleanShutdownMarkTest, WhatStandsAtTheNameIsReplacedNeverWrittenThrough)
{
    const std::string kept = "thirty-one bytes that must stay";
    for (const char* planted : {"a link to a file", "a file", "a link to nowhere"}) {
        SCOPED_TRACE(planted);
        const kite::test::TempFolder folder;
        const std::string target = folder.write("elsewhere/kept.txt", kept);
        const std::string name = folder / CleanShutdownMark::fileName;
        if (std::string(planted) == "a file")
            std::ofstream(name) << kept;
        else
            std::filesystem::create_symlink(std::string(planted) == "a link to a file" ? target : folder / "missing",
                                            name);
        ASSERT_TRUE(CleanShutdownMark(folder.path() + "/").leaveAtExit());
        EXPECT_EQ(contentsOf(target), kept);
        EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
        EXPECT_FALSE(std::filesystem::is_symlink(name));
        EXPECT_TRUE(std::filesystem::is_regular_file(name));
        EXPECT_EQ(std::filesystem::file_size(name), 0u);
        EXPECT_EQ(kite::test::permissionBits(name), kite::test::FileMode(0600));
    }
}

// Held by its descriptor, the folder takes the mark wherever it was moved;
// a folder made since at its old path never gets it, and a removed folder
// takes none.
TEST(CleanShutdownMarkTest, AFolderHeldByItsDescriptorAloneTakesTheMark)
{
    for (const bool moved : {true, false}) {
        SCOPED_TRACE(moved ? "moved away" : "removed");
        const kite::test::TempFolder root;
        const std::string folder = root / "TEMP";
        std::filesystem::create_directory(folder);
        const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        if (moved)
            std::filesystem::rename(folder, root / "moved");
        else
            std::filesystem::remove(folder);
        std::filesystem::create_directory(folder);
        EXPECT_EQ(CleanShutdownMark(folder + "/", descriptor).leaveAtExit(), moved);
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + CleanShutdownMark::fileName));
        EXPECT_EQ(std::filesystem::exists(root / "moved/" + CleanShutdownMark::fileName), moved);
        ::close(descriptor);
    }
}

} // namespace
