#pragma once

// A temporary resource root installed as the bundle's, with a fresh file
// utilities singleton for each test.

#include "platform/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "../../support/TempFolder.h"

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("MORVANE_SCOUT_RESOURCES", root.path().c_str(), 1);
        kite::FileUtils::destroyInstance();
        files = kite::FileUtils::getInstance();
        ASSERT_NE(files, nullptr);
    }
    void TearDown() override
    {
        kite::FileUtils::destroyInstance();
        unsetenv("MORVANE_SCOUT_RESOURCES");
    }

    kite::test::TempFolder root;
    kite::FileUtils* files = nullptr;
};
