/*
 * Reads and writes whole files with POSIX calls, and turns each errno into a Status through
 * FileError so that every failure names the file and the system's message. FileDescriptor closes a
 * descriptor on every early return, and release hands it to an explicit close whose result is
 * checked. WriteFileAtomically writes a temporary sibling through WriteAll, flushes it and renames
 * it over the target. Devices and pipes are written in place instead.
 */
#include "app/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace vantrel {
namespace {


// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Used before an explicit close, so the destructor does not close the descriptor a second time
    // and close's own error can be checked.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

} // namespace

Status FileError(int error, const std::filesystem::path& file, const std::string& doing) {
    const std::string name = file.string();
    switch (error) {
    case ENOSPC:
    case EDQUOT: return {StatusCode::kFull, name + ": the disk is full"};
    case EACCES:
    case EPERM:
    case EROFS:
        // Permission errors while reading or opening count as input/output failures; on any other
        // step they mean a read-only file or disk.
        return {doing == "read" || doing == "open" ? StatusCode::kIo : StatusCode::kReadOnly,
                name + ": cannot " + doing + " (" + std::strerror(error) + ")"};
    case ENOENT: return {StatusCode::kNotFound, name + ": cannot " + doing + " (" + std::strerror(error) + ")"};
    default: return {StatusCode::kIo, name + ": cannot " + doing + " (" + std::strerror(error) + ")"};
    }
}

Status ReadFileBytes(const std::filesystem::path& path, std::string* bytes) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return FileError(errno, path, "open");
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return FileError(errno, path, "read");
    if (!S_ISREG(st.st_mode)) return {StatusCode::kInvalid, path.string() + ": not a regular file"};
    std::string data;
    // Sized from fstat so most files are read straight into place. A file that has since grown
    // spills into 4096-byte chunks, and one that has shrunk is cut back by the final resize.
    data.resize(static_cast<size_t>(st.st_size));
    size_t used = 0;
    for (;;) {
        char extra[4096];
        const bool full = used == data.size(); // the file may have grown since fstat
        // Example: fstat says 10 bytes and the file now holds 12. The first read fills 10, then
        // full is true and the next read puts the last 2 into extra.
        ssize_t got = full ? ::read(fd.get(), extra, sizeof extra)
                           : ::read(fd.get(), data.data() + used, data.size() - used);
        if (got < 0) {
            // A read interrupted by a signal is retried, not reported.
            if (errno == EINTR) continue;
            return FileError(errno, path, "read");
        }
        if (got == 0) break;
        if (full) data.append(extra, static_cast<size_t>(got));
        used += static_cast<size_t>(got);
    }
    data.resize(used);
    *bytes = std::move(data);
    return {};
}

namespace {

// Every byte, or the reason. `name` is the file the user asked for.
Status WriteAll(int fd, const std::string& bytes, const std::filesystem::path& name) {
    size_t written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked, so the loop resumes at the first unwritten byte.
        ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR) continue;
            return FileError(errno, name, "write");
        }
        written += static_cast<size_t>(put);
    }
    return {};
}

} // namespace

Status WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::path target = path;
    // rename replaces only a file in the same place, so a link is resolved first. If resolving
    // fails, the link path itself is used.
    if (std::filesystem::is_symlink(path, ec)) {
        auto resolved = std::filesystem::weakly_canonical(path, ec);
        if (!ec) target = resolved;
    }
    // A device, a pipe or a folder is never replaced by a renamed file: a device or a pipe is
    // written in place, every write and the close checked; a folder is refused.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode)) return {StatusCode::kInvalid, target.string() + ": is a folder"};
        FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
        if (fd.get() < 0) return FileError(errno, target, "open");
        Status status = WriteAll(fd.get(), bytes, target);
        // A close error is reported only when every write succeeded, so the first cause is the one
        // kept.
        if (::close(fd.release()) != 0 && status.ok()) status = FileError(errno, target, "write");
        return status;
    }
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = target;
    // The process id plus a per-process counter give concurrent writers, in other processes or
    // other threads, different temporary names; O_EXCL below refuses a name that already exists.
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);

    // Failures name the file the user knows, not the temporary one beside it.
    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) return FileError(errno, target, "write");
    struct stat old {};
    // Copies the old file's permission bits. A new file keeps 0666 less the umask.
    if (::stat(target.c_str(), &old) == 0) ::fchmod(fd.get(), old.st_mode & 07777);

    Status status = WriteAll(fd.get(), bytes, target);
    // Flushed before the rename so that a crash cannot leave the file's name pointing at data not
    // yet on disk.
    if (status.ok() && ::fsync(fd.get()) != 0) status = FileError(errno, target, "write");
    if (::close(fd.release()) != 0 && status.ok()) status = FileError(errno, target, "write");
    if (status.ok() && ::rename(temp.c_str(), target.c_str()) != 0) status = FileError(errno, target, "replace");
    // On any failure the temporary is removed; a failed rename leaves the target as it was.
    if (!status.ok()) ::unlink(temp.c_str());
    return status;
}

} // namespace vantrel
