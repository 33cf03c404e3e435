#include "platform/os/held_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

std::shared_ptr<const HeldFile> HeldFile::hold(const std::filesystem::path& path, const FileStamp& stamp) {
    // Non-blocking: a pipe put in the file's place must not stop the writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_dev) != stamp.device ||
        static_cast<unsigned long long>(st.st_ino) != stamp.inode) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<const HeldFile>(new HeldFile(fd, stamp));
}

HeldFile::~HeldFile() { ::close(fd_); }

}  // namespace platform::os
