/*
 * Opens the shared object named by WINDOW_MODULE_PATH with its symbols resolved at load time, then
 * calls its C entry point to show the linked-in code runs.
 */
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <string>

#ifndef WINDOW_MODULE_PATH
#error WINDOW_MODULE_PATH must name the test module
#endif

TEST(WindowModule, TheHostLoadsIntoAModuleOpenedWithDlopen) {
    void* lib = dlopen(WINDOW_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto probe = reinterpret_cast<long (*)()>(dlsym(lib, "module_probe"));
    ASSERT_NE(probe, nullptr) << dlerror();
    EXPECT_GT(probe(), 1000) << "the page with its embedded runtime";
}
