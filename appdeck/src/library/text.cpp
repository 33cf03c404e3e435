/*
 * Repairs bytes through the shared UTF-8 helper so messages stay valid text.
 */
#include "appdeck/src/library/text.hpp"

#include "platform/text/utf8.hpp"

namespace appdeck::library {

std::string display_text(std::string_view bytes) { return platform::text::to_valid_utf8(bytes); }

}  // namespace appdeck::library
