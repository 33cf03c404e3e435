#pragma once
// Hand-over files: a small JSON file left for a sibling application, named after the target
// and the action, in <roaming>/velmora/handoff. This program only writes them.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace appdeck::library {

// <roaming>/velmora/handoff/<target>-<action>.json; none without a roaming folder.
std::optional<std::filesystem::path> handoff_path(std::string_view target, std::string_view action);

// Writes the payload (an object gets "from" and "at" set) pretty-printed with keys in byte
// order, straight to the file. The path written, or a sentence for the user.
std::expected<std::filesystem::path, std::string> hand_over(std::string_view target, std::string_view action,
                                                            std::string_view from, nlohmann::json payload);

}  // namespace appdeck::library
