#pragma once
// Whole files: reading one, reading one against bytes already known, writing all bytes to a
// descriptor, writing a file, and replacing one durably (at a temporary name of the caller's
// or of its own). Every failure is the errno that caused it, for os_error_text.
//
// Reading opens without blocking and takes only a regular file: a pipe, a device or a socket
// in a file's place would block or never end. Such a file is refused with EINVAL, a folder
// with EISDIR; a missing file is ENOENT (or ENOTDIR when a folder on the way is a file).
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
std::expected<FileStamp, int> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                      const std::filesystem::path& temp);

// Writes the bytes as the file at `path` so that a failure never leaves it half written: a
// temporary file beside it, ".{name}.{process id}-{n}.tmp", then replace_file. A file already
// there must be a regular one: a pipe, a device or a socket is refused with EINVAL without
// being opened (opening one could wait for good), a folder with EISDIR. A link is followed to
// the file it names, which is replaced; the link stays.
std::expected<void, int> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace platform::os
