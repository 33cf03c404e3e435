#pragma once
#include <filesystem>
#include <string>

namespace testsupport {

// The temporary folder made for this test process; HOME, XDG_DATA_HOME, XDG_CONFIG_HOME,
// XDG_CACHE_HOME and VELMORA_LIBRARY all point below it.
const std::filesystem::path& process_root();

// A fresh, empty folder below process_root(), removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes bytes to a file (creating parent folders) and reads a whole file back.
void write_file(const std::filesystem::path& p, const std::string& bytes);
std::string read_file(const std::filesystem::path& p);

// Gives every test a fresh HOME and XDG folders, so nothing reaches the real home folder.
void isolate_environment();

}  // namespace testsupport
