#include "organizer/move_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/unique_fd.h"
#include "organizer/dir_listing.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

std::string reason(int error) { return error == EEXIST ? kOrgAppeared : g_strerror(error); }

int copyBytes(int in, int out, off_t size) {
    off_t done = 0;
    while (done < size) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(size - done), 0);
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) break;
        if (n < 0) return errno;
        if (n == 0) return done == size ? 0 : EIO;  // the file shrank under us
        done += n;
    }
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out, buffer + written, size_t(n - written));
            if (w < 0) return errno;
            written += w;
        }
    }
}

// The copy's bytes, mode and times, flushed; 0 or the error.
int writeCopy(int in, const struct stat& st, int outFd, const MoveFault& fault) {
    UniqueFd out(outFd);
    if (fault && fault("copy")) return EIO;
    if (int error = copyBytes(in, out.get(), st.st_size)) return error;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::fchmod(out.get(), st.st_mode & 07777) != 0 || ::futimens(out.get(), times) != 0) return errno;
    if (fault && fault("sync")) return EIO;
    if (::fsync(out.get()) != 0) return errno;
    return out.close();
}

// Makes the new name last past a power cut before the old one goes.
void syncFolder(const fs::path& folder) {
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok()) ::fsync(dir.get());
}

// The copy is written under a hidden name and linked into place only when
// whole, so a run killed part way never leaves a short file under the
// real name; its hidden leftover is removed by the next run or undo.
int copyThenRemove(const fs::path& from, const fs::path& to, const MoveFault& fault) {
    UniqueFd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!in.ok()) return errno;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EXDEV;  // only plain files are copied across
    struct stat taken {};
    if (::lstat(to.c_str(), &taken) == 0) return EEXIST;
    std::string partial = (to.parent_path() / (std::string(kOrgPartialPrefix) + "XXXXXX")).string();
    const int out = ::mkostemp(partial.data(), O_CLOEXEC);
    if (out < 0) return errno;
    if (int error = writeCopy(in.get(), st, out, fault)) {
        ::unlink(partial.c_str());
        return error;
    }
    // link() never replaces; rename without replacing for file systems that have no links.
    int placed = ::link(partial.c_str(), to.c_str()) == 0 ? 0 : errno;
    if (placed == EPERM || placed == EOPNOTSUPP)
        placed = ::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    ::unlink(partial.c_str());
    if (placed != 0) return placed;
    syncFolder(to.parent_path());
    const int removed = fault && fault("remove source") ? EIO : (::unlink(from.c_str()) == 0 ? 0 : errno);
    if (removed != 0) ::unlink(to.c_str());
    return removed;
}

// Hard links cannot replace either; for file systems without the flag.
int linkThenRemove(const fs::path& from, const fs::path& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) == 0) return 0;
    const int error = errno;
    ::unlink(to.c_str());
    return error;
}

}  // namespace

std::optional<std::string> orgMoveFile(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
    int error = errno;
    if (error == EINVAL) {
        struct stat st {};
        if (::lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) error = linkThenRemove(from, to);
    }
    if (error == EXDEV) error = copyThenRemove(from, to, {});
    if (error == 0) return std::nullopt;
    return reason(error);
}

void orgRemovePartialCopies(const fs::path& folder, FolderListings& listings) {
    const auto* names = listings.names(folder);
    if (!names) return;
    for (const auto& name : *names) {
        if (!name.starts_with(kOrgPartialPrefix) || name.size() != std::string_view(kOrgPartialPrefix).size() + 6)
            continue;
        const fs::path path = folder / name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
}

std::optional<std::string> orgCopyThenRemove(const fs::path& from, const fs::path& to, const MoveFault& fault) {
    const int error = copyThenRemove(from, to, fault);
    if (error == 0) return std::nullopt;
    return reason(error);
}

}  // namespace ostrel
