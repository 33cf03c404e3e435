#include "appdeck/src/app/app_info.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using appdeck::app::app_info;
using appdeck::app::AppInfo;
using appdeck::app::set_app_info;

// One process-wide slot, so the whole story is one test: empty, first record kept, racing
// calls store exactly one.
TEST(AppInfoRegistry, IsFilledOnceAndKeepsTheFirstRecord) {
    EXPECT_EQ(app_info(), nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([i] { set_app_info({"app" + std::to_string(i), "App", "1.0", nullptr}); });
    }
    for (auto& t : threads) t.join();
    const AppInfo* first = app_info();
    ASSERT_NE(first, nullptr);
    std::string id = first->id;
    EXPECT_TRUE(id.starts_with("app"));
    set_app_info({"other", "Other", "9.9", nullptr});
    EXPECT_EQ(app_info(), first);
    EXPECT_EQ(app_info()->id, id);
    EXPECT_EQ(app_info()->version, "1.0");
}

}  // namespace
