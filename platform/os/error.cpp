#include "platform/os/error.hpp"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace platform::os {

namespace {

std::string describe(int n) {
    char buf[256];
    // GNU strerror_r may return a static text instead of filling the buffer.
    const char* s = strerror_r(n, buf, sizeof buf);
    std::string text = s ? s : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

std::string os_error_text(int error_number) {
    return fmt::format("{} (os error {})", describe(error_number), error_number);
}

// errno is read here, so call this before anything else that may overwrite it.
std::string last_os_error_text() { return os_error_text(errno); }

std::string os_error_text(const std::error_code& ec) {
    if (ec.category() == std::system_category() || ec.category() == std::generic_category())
        return os_error_text(ec.value());
    // A code of another category is no errno: its message alone, with no number made up.
    std::string text = ec.message();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace platform::os
