#include "platform/FileUtils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <latch>
#include <string>
#include <thread>

#include "FileUtilsTestSupport.h"

namespace {

// Another process makes the target while a data log is being renamed onto
// it: exactly one of the two may win, and neither file is lost.
TEST_F(FileUtilsTest, RenameNeverReplacesATargetMadeMeanwhile)
{
    const std::string folder = root.path() + "/";
    for (int i = 0; i < 300; ++i) {
        const std::string source = "log" + std::to_string(i);
        const std::string target = "kept" + std::to_string(i);
        root.write(source, "S");
        std::latch start(2);
        bool created = false;
        std::thread maker([&] {
            start.arrive_and_wait();
            const int fd = ::open((root / target).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0) {
                created = ::write(fd, "T", 1) == 1;
                ::close(fd);
            }
        });
        start.arrive_and_wait();
        const bool renamed = files->renameFile(folder, source, target);
        maker.join();

        ASSERT_NE(renamed, created) << i;
        EXPECT_EQ(kite::test::TempFolder::read(root / target), renamed ? "S" : "T") << i;
        EXPECT_EQ(std::filesystem::exists(root / source), !renamed) << i;
    }
}

} // namespace
