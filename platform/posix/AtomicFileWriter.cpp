#include "platform/posix/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/posix/DirectoryHandle.h"

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ".name.<pid>-<n>.tmp" beside the target: hidden, and unique among the
// writers of every live process.
std::string uniqueStagingPath(const std::string& target)
{
    static std::atomic<unsigned> counter {0};
    const std::size_t slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return target.substr(0, nameStart) + "." + target.substr(nameStart) + "." + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + ".tmp";
}

int openRetrying(const std::string& path, int flags, mode_t mode)
{
    int descriptor;
    do
        descriptor = ::open(path.c_str(), flags, mode);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string target, Permissions permissions, std::string stagingPath,
                                   Staging staging)
    : target_(std::move(target)), stagingPath_(std::move(stagingPath)), keepStaging_(staging == Staging::resumable)
{
    open(permissions, staging);
}

AtomicFileWriter::~AtomicFileWriter()
{
    rollback();
}

void AtomicFileWriter::open(Permissions permissions, Staging staging)
{
    if (target_.empty()) {
        stagingPath_.clear();
        fail(ENOENT);
        return;
    }
    mode_t mode = permissions.mode;
    struct stat old;
    const bool keepOldBits = !permissions.exact && ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (keepOldBits)
        mode = old.st_mode & 07777;
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (staging == Staging::fresh ? O_TRUNC : 0);
    const bool chooseName = stagingPath_.empty();
    for (int attempt = 0; !file_.isValid() && attempt < 100; ++attempt) {
        if (chooseName)
            stagingPath_ = uniqueStagingPath(target_);
        file_.reset(openRetrying(stagingPath_, flags | (chooseName ? O_EXCL : 0), mode));
        if (!file_.isValid() && !(chooseName && errno == EEXIST))
            break;
    }
    if (!file_.isValid()) {
        fail(errno);
        stagingPath_.clear();  // nothing of ours to remove
        return;
    }
    // Creation took the umask off; an exact mode or the old target's bits
    // are set as they are, before any byte is written.
    if ((permissions.exact || keepOldBits) && ::fchmod(file_.get(), mode) != 0) {
        fail(errno);
        rollback();
    }
}

bool AtomicFileWriter::write(const void* bytes, std::size_t count)
{
    if (!file_.isValid()) {
        failClosed();
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    while (count) {
        const ssize_t written = ::write(file_.get(), next, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Half the bytes must never be committed.
            fail(written < 0 ? errno : EIO);
            rollback();
            return false;
        }
        next += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicFileWriter::commit()
{
    if (!file_.isValid()) {
        failClosed();
        return false;
    }
    bool ok = ::fsync(file_.get()) == 0;
    int code = errno;
    if (!file_.close() && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(stagingPath_.c_str(), target_.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        fail(code);
        rollback();
        return false;
    }
    stagingPath_.clear();
    DirectoryHandle::open(folderOf(target_)).sync();
    return true;
}

void AtomicFileWriter::rollback()
{
    file_.reset();
    if (!stagingPath_.empty() && !keepStaging_)
        ::unlink(stagingPath_.c_str());
    stagingPath_.clear();
}

void AtomicFileWriter::fail(int error)
{
    error_ = error ? error : EIO;
}

void AtomicFileWriter::failClosed()
{
    // Keeps the reason it closed, which is what a caller wants to report.
    if (!error_)
        error_ = EBADF;
}
