#include "base/files.h"

#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "base/unique_fd.h"

namespace ostrel {
namespace {

// Opened without waiting (a FIFO would wait for its writer) and checked to be
// a regular file within the limit; none, with a debug line, otherwise.
std::optional<UniqueFd> openRegular(const std::filesystem::path& path, const ReadLimits& limits, struct stat& st) {
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!limits.followLinks) flags |= O_NOFOLLOW;
    UniqueFd fd(::open(path.c_str(), flags));
    if (!fd.ok()) {
        if (errno != ENOENT) g_debug("cannot read %s: %s", path.c_str(), g_strerror(errno));
        return std::nullopt;
    }
    if (::fstat(fd.get(), &st) != 0) {
        g_debug("cannot read %s: %s", path.c_str(), g_strerror(errno));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        g_debug("%s is not a regular file; not read", path.c_str());
        return std::nullopt;
    }
    if (size_t(st.st_size) > limits.maxBytes) {
        g_debug("%s has %lld bytes, more than the %zu read at most; not read", path.c_str(), (long long)st.st_size,
                limits.maxBytes);
        return std::nullopt;
    }
    return fd;
}

bool writableByUser(const struct stat& st, const std::filesystem::path& path) {
    // The owner's bit, even for root, whom access() would always let through:
    // a file made read-only is a wish to keep it as it is.
    if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) != 0;
    return ::access(path.c_str(), W_OK) == 0;
}

// Where a write to the path should land: the path itself, or the target of a
// link, resolved once; none when the target is not a plain file or folder
// entry we may replace.
std::optional<std::filesystem::path> writeTarget(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return path;  // a new file
    std::filesystem::path target = path;
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        auto link = std::filesystem::read_symlink(path, ec);
        if (ec) return std::nullopt;
        target = link.is_absolute() ? link : path.parent_path() / link;
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno == ENOENT) return target;
            g_debug("cannot write %s: its link leads to %s: %s", path.c_str(), target.c_str(), g_strerror(errno));
            return std::nullopt;
        }
    }
    if (!S_ISREG(st.st_mode)) {
        g_debug("cannot write %s: %s is not a regular file", path.c_str(), target.c_str());
        return std::nullopt;
    }
    if (!writableByUser(st, target)) {
        g_debug("cannot write %s: %s is read-only", path.c_str(), target.c_str());
        return std::nullopt;
    }
    return target;
}

FileIdentity identityFrom(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

// A rename is on the disk only once its folder is.
void syncFolder(const std::filesystem::path& folder) {
    UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok()) ::fsync(dir.get());
}

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

std::optional<FileIdentity> identityOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identityFrom(st);
}

std::optional<std::string> readFile(const std::filesystem::path& path, ReadLimits limits,
                                    std::optional<FileIdentity>* identity) {
    struct stat st {};
    auto fd = openRegular(path, limits, st);
    if (!fd) return std::nullopt;
    if (identity) *identity = identityFrom(st);
    std::string out;
    out.resize(size_t(st.st_size));
    size_t done = 0;
    // Read to the end, not to the stated size: the file may be growing, but
    // never past the limit.
    for (;;) {
        if (done == out.size()) {
            if (out.size() > limits.maxBytes) break;
            out.resize(std::min(limits.maxBytes + 1, std::max<size_t>(out.size() * 2, 4096)));
        }
        const ssize_t n = ::read(fd->get(), out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            g_debug("cannot read %s: %s", path.c_str(), g_strerror(errno));
            return std::nullopt;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    if (done > limits.maxBytes) {
        g_debug("%s grew past the %zu bytes read at most; not read", path.c_str(), limits.maxBytes);
        return std::nullopt;
    }
    out.resize(done);
    return out;
}

bool existsUnreadable(const std::filesystem::path& path, ReadLimits limits) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return false;
    return !openRegular(path, limits, st);
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    const auto target = writeTarget(path);
    if (!target) return false;
    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat old {};
    const int mode = ::stat(target->c_str(), &old) == 0 ? int(old.st_mode & 07777) : 0644;
    g_autoptr(GError) error = nullptr;
    const auto flags = GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
    if (g_file_set_contents_full(target->c_str(), bytes.data(), gssize(bytes.size()), flags, mode, &error)) return true;
    g_debug("cannot write %s: %s", target->c_str(), error->message);
    return false;
}

Replaced replaceFileIfUnchanged(const std::filesystem::path& path, std::string_view bytes,
                                const std::optional<FileIdentity>& expected, std::optional<std::string>* displaced) {
    const auto target = writeTarget(path);
    if (!target) return Replaced::failed;
    struct stat old {};
    const int mode = ::stat(target->c_str(), &old) == 0 ? int(old.st_mode & 07777) : 0644;
    // Hidden, so a sync tool that scans while it is written passes it over.
    std::string temp = (target->parent_path() / ("." + target->filename().string() + ".XXXXXX")).string();
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.ok()) {
        g_debug("cannot write %s: %s", target->c_str(), g_strerror(errno));
        return Replaced::failed;
    }
    const bool written = writeAll(fd.get(), bytes) && ::fchmod(fd.get(), mode_t(mode)) == 0 && ::fsync(fd.get()) == 0;
    struct stat mine {};
    ::fstat(fd.get(), &mine);
    const std::optional<FileIdentity> ours = identityFrom(mine);
    const int error = written ? fd.close() : errno;
    if (!written || error != 0) {
        g_debug("cannot write %s: %s", target->c_str(), g_strerror(error));
        ::unlink(temp.c_str());
        return Replaced::failed;
    }
    // Swapped in rather than renamed over, where the file system can: what
    // comes out is exactly the version that was there at that instant, so a
    // writer who replaced the file after our look is never silently lost.
    if (!expected) {
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target->c_str(), RENAME_NOREPLACE) == 0) {
            syncFolder(target->parent_path());
            return Replaced::done;
        }
        const int why = errno;
        if (why != EINVAL && why != ENOSYS) {
            ::unlink(temp.c_str());
            if (why == EEXIST) return Replaced::changed;
            g_debug("cannot write %s: %s", target->c_str(), g_strerror(why));
            return Replaced::failed;
        }
    } else if (identityOf(*target) != expected) {
        ::unlink(temp.c_str());
        return Replaced::changed;
    } else if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target->c_str(), RENAME_EXCHANGE) == 0) {
        if (identityOf(temp) == expected) {
            ::unlink(temp.c_str());
            syncFolder(target->parent_path());
            return Replaced::done;
        }
        // Another writer's version came in between: it goes straight back,
        // so no one reads ours without it, and the caller merges again.
        // Should yet another have come in meanwhile, that one is what
        // comes out now, and its text goes to the caller.
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target->c_str(), RENAME_EXCHANGE) == 0 &&
            identityOf(temp) != ours && displaced)
            displaced->emplace(readFile(temp, {.maxBytes = size_t(1) << 30}).value_or(""));
        ::unlink(temp.c_str());
        return Replaced::changed;
    } else if (errno != EINVAL && errno != ENOSYS) {
        g_debug("cannot write %s: %s", target->c_str(), g_strerror(errno));
        ::unlink(temp.c_str());
        return Replaced::failed;
    }
    // A file system without the swap: the window is the microseconds between
    // the look above and the rename.
    if (::rename(temp.c_str(), target->c_str()) != 0) {
        g_debug("cannot write %s: %s", target->c_str(), g_strerror(errno));
        ::unlink(temp.c_str());
        return Replaced::failed;
    }
    syncFolder(target->parent_path());
    return Replaced::done;
}

bool appendDurably(const std::filesystem::path& path, std::string_view bytes, bool create) {
    // Never waits: a FIFO in the file's place would hold the writer until read.
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT : 0);
    UniqueFd fd(::open(path.c_str(), flags, 0644));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd.ok() || errno != ENOENT)
            g_debug("cannot append to %s: %s", path.c_str(), fd.ok() ? "not a regular file" : g_strerror(errno));
        return false;
    }
    if (writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 && fd.close() == 0) {
        if (st.st_size == 0) syncFolder(path.parent_path());
        return true;
    }
    g_debug("cannot append to %s: %s", path.c_str(), g_strerror(errno));
    if (fd.ok() && ::ftruncate(fd.get(), st.st_size) == 0) ::fsync(fd.get());
    return false;
}

std::optional<FileLock> FileLock::take(const std::filesystem::path& lockFile, std::chrono::milliseconds patience) {
    UniqueFd fd(::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
    if (!fd.ok()) {
        g_debug("cannot lock %s: %s", lockFile.c_str(), g_strerror(errno));
        return std::nullopt;
    }
    const auto until = std::chrono::steady_clock::now() + patience;
    // Polled rather than waited for: a holder that never lets go (a hung
    // tool, a lock on a stalled network mount) costs the patience, not a thread.
    for (;;) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return FileLock(::dup(fd.get()));
        if (errno != EWOULDBLOCK && errno != EINTR) {
            g_debug("cannot lock %s: %s", lockFile.c_str(), g_strerror(errno));
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::filesystem::path> lastNamed(
    const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix,
    const std::function<bool(const std::string&, const std::string&)>& before) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> last;
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) {
            continue;
        }
        if (!last || before(*last, name)) last = std::move(name);
    }
    if (!last) return std::nullopt;
    return folder / *last;
}

}  // namespace ostrel
