/*
 * Checks that the three HTTP helpers finish with no result when no app is registered. Registration
 * fills one process-wide slot, so the test needs a process in which nothing has filled it, and
 * asserts that before making any call.
 */
#include <gtest/gtest.h>

#include "appdeck/src/http/http.hpp"
#include "platform/runtime/executor.hpp"

namespace {

using namespace std::chrono_literals;

// No AppInfo is ever registered in this process.
TEST(HttpWithoutAnApp, GivesNoneAndSendsNothing) {
    ASSERT_EQ(appdeck::app::app_info(), nullptr);
    platform::runtime::VirtualExecutor ex;
    auto send = spawn(ex, appdeck::http::http_send("http://127.0.0.1:9/", "t", 1s, {}, "{}", true));
    auto get = spawn(ex, appdeck::http::http_get("http://127.0.0.1:9/", "t", 1s));
    auto text = spawn(ex, appdeck::http::http_get_text("http://127.0.0.1:9/", "t", 1s));
    ex.run_until_idle();
    ASSERT_TRUE(send.done() && get.done() && text.done());
    EXPECT_FALSE(send.result());
    EXPECT_FALSE(get.result());
    EXPECT_FALSE(text.result());
}

}  // namespace
