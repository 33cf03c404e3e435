#pragma once
// The library folder: finding it, listing its items newest first, and a cheap change stamp
// taken from the folder's listing alone. Nothing here writes to the folder, keeps state or
// reports an error: failures give an empty or absent result.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "appdeck/src/library/item.hpp"

namespace appdeck::library {

// $VELMORA_LIBRARY exactly as set (even empty or relative), else <roaming>/velmora/library.
std::optional<std::filesystem::path> library_dir();

// The items of every "*.json" file directly in the folder, newest first: greater `date`
// text first, then greater `updated`, else listing order. Unreadable files are left out.
std::vector<Item> list_items_in(const std::filesystem::path& folder);

// list_items_in(library_dir()), or nothing when there is no library folder.
std::vector<Item> list_items();

// No item file is larger; a larger one is skipped without being read.
inline constexpr std::size_t kMaxItemFileBytes = 4 << 20;

// The item one file holds, or none for any fault (unreadable, not a regular file, larger than
// kMaxItemFileBytes, not an item).
std::optional<Item> read_item_file(const std::filesystem::path& path);

// One listing step: an entry named "<something>.json" (lower case) is read; others give none.
std::optional<Item> scan_library_entry(const std::filesystem::path& folder, std::string_view name);

// The sum over every entry of (last-write nanoseconds XOR name length) + 1, wrapping; 0 for
// no folder, an unreadable folder or an empty one.
std::uint64_t library_stamp_of(const std::filesystem::path& folder);
std::uint64_t library_stamp();

// The day part of `date`: its first 10 bytes, or the whole text when it is not longer or the
// cut would split a character.
std::string_view item_day(const Item& item);

// The file to open: the first Video, else Audio, Clip, Source, Text, Image, Thumbnail file,
// else the first file; nullptr when the item has no files. A file whose path holds NUL is
// never the one: such a text names no file.
const File* main_file(const Item& item);

}  // namespace appdeck::library
