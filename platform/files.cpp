#include "platform/files.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/unique_fd.h"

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

}  // namespace

std::optional<std::string> readFile(const std::filesystem::path& path, ReadLimits limits) {
    struct stat st {};
    auto fd = openRegular(path, limits, st);
    if (!fd) return std::nullopt;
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
