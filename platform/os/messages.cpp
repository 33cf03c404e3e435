/*
 * Builds one-line failure sentences with fmt: the path, a colon, then the reason, both inserted
 * unchanged, so "a.txt" and "Permission denied" give "Couldn't read a.txt: Permission denied", and
 * a full stop in the reason would show up too.
 */
#include "platform/os/messages.hpp"

#include <fmt/format.h>

namespace platform::os {

std::string couldnt_read_text(std::string_view path, std::string_view why) {
    return fmt::format("Couldn't read {}: {}", path, why);
}

std::string couldnt_save_text(std::string_view path, std::string_view why) {
    return fmt::format("Couldn't save {}: {}", path, why);
}

std::string couldnt_write_text(std::string_view path, std::string_view why) {
    return fmt::format("Couldn't write {}: {}", path, why);
}

std::string couldnt_open_text(std::string_view path, std::string_view why) {
    return fmt::format("Couldn't open {}: {}", path, why);
}

std::string couldnt_make_text(std::string_view path, std::string_view why) {
    return fmt::format("Couldn't make {}: {}", path, why);
}

}  // namespace platform::os
