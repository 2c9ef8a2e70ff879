/*
 * Drives one note object through leaving, taking and refusing a note in a temporary folder,
 * checking both the returned name and what remains on disk. The steps share one path, so each
 * relies on the take before it having emptied that place.
 */
#include "SaveCutShortNote.h"

#include "../support/FileModes.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// The note left for a capture reads back once, owner-only; what stands at
// its name without being one names nothing, is never followed, and goes.
TEST(SaveCutShortNote, NamesTheCaptureOnceAndNothingFromANoteOfAnotherShape)
{
    kite::test::TempFolder folder;
    const std::string path = folder / SaveCutShortNote::fileName;
    // The folder is passed with its closing slash, while the test builds the same file's path
    // separately to look at it directly.
    const SaveCutShortNote note(folder.path() + "/");
    EXPECT_EQ(note.takeAtLaunch(), std::nullopt) << "no note";

    ASSERT_TRUE(note.leave("survey day 2.db"));
    EXPECT_EQ(kite::test::permissionBits(path), kite::test::FileMode(0600));
    EXPECT_EQ(note.takeAtLaunch(), std::optional<std::string>("survey day 2.db"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(note.takeAtLaunch(), std::nullopt) << "said once";

    // Two saves without a launch between them: the second must replace the first, not fail or
    // queue behind it.
    ASSERT_TRUE(note.leave("first.db"));
    ASSERT_TRUE(note.leave("second.db"));
    EXPECT_EQ(note.takeAtLaunch(), std::optional<std::string>("second.db")) << "the last save's";

    struct Shape {
        const char* what;
        std::string contents;
    };
    // The last shape is maxBytes characters plus the line end, so one byte over maxBytes in all.
    for (const Shape& shape : std::vector<Shape>{
             {"empty", ""},
             {"no line end", "survey.db"},
             {"a path out of the folder", "../../elsewhere.db\n"},
             {"longer than a name", std::string(SaveCutShortNote::maxBytes, 'x') + "\n"},
         }) {
        folder.write(SaveCutShortNote::fileName, shape.contents);
        EXPECT_EQ(note.takeAtLaunch(), std::nullopt) << shape.what;
        // A refused note must go too, or it would be met again at every launch.
        EXPECT_FALSE(std::filesystem::exists(path)) << shape.what;
    }

    // A link planted at the name: not read through, not written through.
    const std::string target = folder.write("target", "kept.db\n");
    std::filesystem::create_symlink(target, path);
    EXPECT_EQ(note.takeAtLaunch(), std::nullopt);
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    // The take above removed the link, so it is planted again for the writing half.
    std::filesystem::create_symlink(target, path);
    ASSERT_TRUE(note.leave("new.db"));
    EXPECT_EQ(kite::test::TempFolder::read(target), "kept.db\n");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
}

} // namespace
