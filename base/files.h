#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// How much of an outside file is taken in, and whether a link is followed to it.
struct ReadLimits {
    size_t maxBytes = size_t(16) << 20;
    bool followLinks = true;
};

// What tells one version of a file from the next without reading it: a
// writer that renames a new file into place changes the inode, one that
// writes in place the size or the modification time.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileIdentity& other) const;
};

// The identity of what sits at the path now, links followed; none when
// nothing does.
std::optional<FileIdentity> identityOf(const std::filesystem::path& path);

// The whole file, or none when it cannot be read. Only a regular file within
// the limit is read: a FIFO, a device or a folder is refused at once instead
// of waiting for a writer, and each refusal leaves a debug line.
// `identity`, when given, is set to the version read.
std::optional<std::string> readFile(const std::filesystem::path& path, ReadLimits limits = {},
                                    std::optional<FileIdentity>* identity = nullptr);

// Whether something sits at the path that readFile would refuse: a file that
// exists but may not be replaced, since its content was never seen.
bool existsUnreadable(const std::filesystem::path& path, ReadLimits limits = {});

// Replaces the file with these bytes: a temporary file in the same folder,
// flushed to disk and renamed over the target. A link is replaced at its
// target, so files shared through links stay shared; a file the user may not
// write is left alone. On failure the old file stays and false is returned.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

enum class Replaced { done, changed, failed };

// writeFileAtomically for a file shared with tools that do not lock it:
// the file is replaced only if it is still the version `expected` was
// taken from (none: there was no file), else the answer is `changed`, so
// the caller can read the newer version and merge. When another writer's
// version came in at the very moment of the swap, the bytes are in place,
// the answer is `changed` too, and that version's text is in `displaced`:
// the caller merges it back.
Replaced replaceFileIfUnchanged(const std::filesystem::path& path, std::string_view bytes,
                                const std::optional<FileIdentity>& expected,
                                std::optional<std::string>* displaced = nullptr);

// Appends the bytes and flushes them to the disk before answering. A write
// cut short (a full disk) is taken back, so the file never ends in half a
// line; false then, and the file is as it was. A missing file is created
// only when `create` says so.
bool appendDurably(const std::filesystem::path& path, std::string_view bytes, bool create = true);

// An exclusive advisory lock (flock) on a lock file, held while the object
// lives. Tools that lock the same file wait for each other; the lock file
// itself is never written, so sync tools carry it at most once.
class FileLock {
public:
    // Waits for the lock up to `patience`; none when it was not had in that
    // time or the lock file cannot be made (a read-only folder).
    static std::optional<FileLock> take(const std::filesystem::path& lockFile, std::chrono::milliseconds patience);
    FileLock(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock& operator=(FileLock&&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_;
};

// The last of the folder's entries named prefix…suffix, in the order
// `before` gives names; none when there is none or the folder cannot be read.
std::optional<std::filesystem::path> lastNamed(
    const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix,
    const std::function<bool(const std::string&, const std::string&)>& before = std::less<std::string>());

}  // namespace ostrel
