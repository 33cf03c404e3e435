#pragma once
// The name of a function from its address, for logs: the unqualified name as written in the
// source ("Chip" for `Node Chip(Scope&, const ChipProps&)`), read from the symbol table of the
// loaded file that holds the address. Empty when that file carries no symbol for it (a
// stripped build). Slow (reads the file); results are cached, so call it only when logging.

#include <string>

namespace platform::webui::detail {

const std::string& function_name(const void* address);

}  // namespace platform::webui::detail
