#pragma once
// A folder's top level read straight from the kernel: names and one
// lstat-style look per name, relative to the open folder.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

class DirHandle {
public:
    // None when the folder cannot be opened.
    static std::optional<DirHandle> open(const std::filesystem::path& dir);
    DirHandle(DirHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DirHandle& operator=(DirHandle&&) = delete;
    ~DirHandle();

    // Every name but "." and "..", hidden ones included; none when reading fails.
    std::optional<std::vector<std::string>> names() const;
    // The entry itself, never what a link points at; none when it cannot be read.
    std::optional<struct stat> look(const std::string& name) const;

private:
    explicit DirHandle(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace ostrel
