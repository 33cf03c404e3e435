/*
 * Isolates the environment before the tests run and deletes its folder afterwards, ignoring
 * removal errors in the result.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <system_error>

#include "tests/support/temp_env.hpp"

int main(int argc, char** argv) {
    testsupport::isolate_environment();
    testing::InitGoogleMock(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(testsupport::process_root(), ec);
    return rc;
}
