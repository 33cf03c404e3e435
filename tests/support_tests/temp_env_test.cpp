/*
 * Checks that the folder variables lie below the process root, that two live TempDir objects
 * differ, and that written bytes read back unchanged.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_env.hpp"

// Tests must never see the real home folder.
TEST(TestEnvironment, EveryFolderVariablePointsBelowTheProcessRoot) {
    const std::string root = testsupport::process_root().string();
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "VELMORA_LIBRARY"}) {
        const char* v = std::getenv(var);
        ASSERT_NE(v, nullptr) << var;
        // Searching backwards from index 0 can match only there, making this a prefix test.
        EXPECT_EQ(std::string(v).rfind(root, 0), 0u) << var << "=" << v;
    }
    testsupport::TempDir a, b;
    EXPECT_NE(a.path(), b.path());
    testsupport::write_file(a / "x/y.txt", "bytes");
    EXPECT_EQ(testsupport::read_file(a / "x/y.txt"), "bytes");
}
