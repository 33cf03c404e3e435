#pragma once
// Whole files: reading one, reading one against bytes already known, writing all bytes to a
// descriptor, writing a file, and replacing one durably (at a temporary name of the caller's
// or of its own). Every failure is the errno that caused it, for os_error_text, or for
// file_error_text where a user or the assistant named the file.
//
// Reading looks at what the name is before opening it for reading (a look that neither blocks
// nor has an effect on a device) and takes only a regular file: a pipe, a device or a socket
// in a file's place would block, never end, or do something when opened. Such a file is
// refused with EINVAL, a folder with EISDIR; a missing file is ENOENT (or ENOTDIR when a
// folder on the way is a file).
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::os {

// What tells one file from another without reading it: a replacing rename gives a new inode, a
// write in place a new size or modification time.
struct FileStamp {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = -1;
    long long modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// Links followed one after another before the chain is taken for a loop, as the kernel does.
inline constexpr int kMostLinkHops = 40;

// The stamp of the file at `path` (a link is followed).
std::expected<FileStamp, int> stamp_of(const std::filesystem::path& path);

struct ReadLimit {
    // A file larger than this is refused with EFBIG without reading a byte of it. Memory is
    // reserved from the file's size only up to this bound, so a sparse or lying size costs
    // nothing. None: any size (the file is the user's own).
    std::optional<std::size_t> max_bytes;
};

// All bytes of the regular file at `path`. `stamp`, when given, receives the stamp of the file
// that was read.
std::expected<std::string, int> read_file(const std::filesystem::path& path, ReadLimit limit = {},
                                          FileStamp* stamp = nullptr);

// The bytes of the file at `path` when they differ from `known`; none when they are exactly
// `known`. While the file matches `known` its bytes are only compared, chunk by chunk, and
// kept only from the first difference on, so an unchanged file costs a read and no copy.
std::expected<std::optional<std::string>, int> read_file_unless(const std::filesystem::path& path,
                                                                std::string_view known, ReadLimit limit = {},
                                                                FileStamp* stamp = nullptr);

// Writes every byte to the descriptor: interrupted and partial writes go on where they
// stopped, and a descriptor left non-blocking is waited for until it takes more.
std::expected<void, int> write_all(int fd, std::string_view bytes);

// Creates the file at `path` (mode 0666 less the umask) or empties an existing one, then
// writes the bytes. A link is followed, as any program writing the file would.
std::expected<void, int> write_file(const std::filesystem::path& path, std::string_view bytes);

// Replaces the file at `target` with the bytes, so that it is always either the old file or
// the whole new one, even across a power cut:
// - `temp`, a name of the caller's own in the same folder, is created exclusively (an
//   existing file of that name is never touched: EEXIST), written in full and synced;
// - it is renamed over `target`, and the folder is synced so that the rename itself lasts
//   (a file system that cannot sync a folder, EINVAL, is taken as having done so); once the
//   rename happened the file is replaced, so a folder sync that fails after it is logged on
//   standard error and not reported;
// - on any failure before the rename, `temp` is removed and `target` is as it was.
// The result is the stamp of the new file.
// `mode`, when given, is the new file's permission bits exactly (the umask does not apply).
std::expected<FileStamp, int> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                      const std::filesystem::path& temp, std::optional<unsigned> mode = std::nullopt);

// Writes the bytes as the file at `path` so that a failure never leaves it half written: a
// temporary file beside it, ".{name}.{process id}-{n}.tmp", then replace_file.
// - What is there is looked at first and never opened: a pipe, a device or a socket is
//   refused with EINVAL (opening one could wait for good, or write into a stream), a folder
//   with EISDIR.
// - A link is followed to the file it names, also when that file does not exist yet; that file
//   is replaced or made, and the link stays.
// - A replaced file keeps its permission bits (a 0600 file stays 0600); a new one is 0666
//   less the umask.
// - Where the folder takes no new file (EACCES, EPERM) but the file there may be written, it
//   is emptied and written in place instead; only then can a failure leave it part written.
std::expected<void, int> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Why a file that a user or the assistant named could not be read or written, as the end of a
// sentence: "it is not a regular file (a pipe, a device or a socket)" for EINVAL, "it is
// larger than 256 MiB" for EFBIG under that limit, otherwise os_error_text.
std::string file_error_text(int error_number, ReadLimit limit = {});

}  // namespace platform::os
