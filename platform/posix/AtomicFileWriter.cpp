#include "platform/posix/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string_view>

#include "platform/posix/DirectoryHandle.h"

namespace {

// What a writer that chose its staging name adds to the target's name.
constexpr std::string_view kStagingInfix = ".temp";

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".name.temp.<pid>-<n>" beside the target: hidden, and unique among the
// writers of every live process.
std::string uniqueStagingPath(const std::string& target)
{
    static std::atomic<unsigned> counter {0};
    return target.substr(0, target.size() - nameOf(target).size()) + "." + nameOf(target) +
           std::string(kStagingInfix) + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

bool isDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A staging name that writers of a target choose, from the stem ".name.temp":
// the stem and ".<pid>-<n>", or the stem alone, which all writers once shared.
bool isChosenStagingName(std::string_view entry, std::string_view stem)
{
    if (entry.substr(0, stem.size()) != stem)
        return false;
    const std::string_view suffix = entry.substr(stem.size());
    const std::size_t dash = suffix.find('-');
    return suffix.empty() || (suffix[0] == '.' && dash != std::string_view::npos &&
                              isDigits(suffix.substr(1, dash - 1)) && isDigits(suffix.substr(dash + 1)));
}

int openRetrying(const std::string& path, int flags, mode_t mode)
{
    int descriptor;
    do
        descriptor = ::open(path.c_str(), flags, mode);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

bool lockRetrying(int descriptor, int operation)
{
    int result;
    do
        result = ::flock(descriptor, operation);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Removes the staging files that writers of the target left when they died
// before their commit. A live writer holds a lock on its staging file until
// it is renamed or removed, and the system drops the locks of a process that
// ends, however it ends; so a file whose lock can be taken is nobody's.
void removeAbandonedStagingFiles(const std::string& target)
{
    const std::string stem = "." + nameOf(target) + std::string(kStagingInfix);
    DirectoryHandle folder = DirectoryHandle::open(folderOf(target));
    for (const std::string& entry : folder.entryNames()) {
        if (!isChosenStagingName(entry, stem))
            continue;
        FileDescriptor file(
            ::openat(folder.descriptor(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened, listed;
        // The name must still be the file locked: a writer may have renamed
        // it away meanwhile.
        if (file.isValid() && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(file.get(), &opened) == 0 &&
            S_ISREG(opened.st_mode) &&
            ::fstatat(folder.descriptor(), entry.c_str(), &listed, AT_SYMLINK_NOFOLLOW) == 0 &&
            opened.st_dev == listed.st_dev && opened.st_ino == listed.st_ino)
            ::unlinkat(folder.descriptor(), entry.c_str(), 0);
    }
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
    const int error = stagingPath_.empty() ? openChosen(mode) : openNamed(mode, staging);
    if (error) {
        fail(error);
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

int AtomicFileWriter::openChosen(mode_t mode)
{
    removeAbandonedStagingFiles(target_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        stagingPath_ = uniqueStagingPath(target_);
        FileDescriptor file(openRetrying(stagingPath_, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (!file.isValid() && errno == EEXIST)
            continue;
        if (!file.isValid())
            return errno;
        // Between its creation and the lock, another writer's clean-up may
        // have taken the file for an abandoned one and removed it.
        struct stat status;
        if (!lockRetrying(file.get(), LOCK_EX) || ::fstat(file.get(), &status) != 0) {
            const int error = errno;
            ::unlink(stagingPath_.c_str());
            return error;
        }
        if (status.st_nlink == 0)
            continue;
        file_ = std::move(file);
        return 0;
    }
    return EEXIST;
}

int AtomicFileWriter::openNamed(mode_t mode, Staging staging)
{
    FileDescriptor file(openRetrying(stagingPath_, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!file.isValid())
        return errno;
    // A live writer of the same staging file: its bytes are not ours to
    // empty or to add to.
    if (!lockRetrying(file.get(), LOCK_EX | LOCK_NB))
        return errno == EWOULDBLOCK ? EBUSY : errno;
    if (staging == Staging::fresh && ::ftruncate(file.get(), 0) != 0)
        return errno;
    file_ = std::move(file);
    return 0;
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

bool AtomicFileWriter::commit(Flush flush)
{
    if (!file_.isValid()) {
        failClosed();
        return false;
    }
    // A second descriptor keeps the lock from the close to the rename, so no
    // clean-up takes the closed staging file for an abandoned one.
    FileDescriptor lock(::fcntl(file_.get(), F_DUPFD_CLOEXEC, 0));
    bool ok = lock.isValid() && (flush == Flush::none || ::fsync(file_.get()) == 0);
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
    if (flush == Flush::fileAndFolder)
        (void)syncFolder(folderOf(target_));
    return true;
}

void AtomicFileWriter::startWriteback()
{
    if (file_.isValid())
        (void)::sync_file_range(file_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool AtomicFileWriter::syncData()
{
    if (!file_.isValid()) {
        failClosed();
        return false;
    }
    if (::fdatasync(file_.get()) != 0) {
        fail(errno);
        return false;
    }
    return true;
}

bool AtomicFileWriter::syncFolder(const std::string& path)
{
    return DirectoryHandle::open(path).sync();
}

void AtomicFileWriter::rollback()
{
    // Removed while still locked, so that a writer that opens the same name
    // after us never loses its file to this removal.
    if (!stagingPath_.empty() && !keepStaging_)
        ::unlink(stagingPath_.c_str());
    stagingPath_.clear();
    file_.reset();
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
