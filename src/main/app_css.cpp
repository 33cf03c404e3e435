/*
 * Views the embedded stylesheet by its stored size, needing no terminator.
 */
#include "src/main/app_css.hpp"

#include <cstddef>

namespace corvelo::main {

extern const char kAppCss[];
extern const std::size_t kAppCss_size;

std::string_view app_css() { return {kAppCss, kAppCss_size}; }

}  // namespace corvelo::main
