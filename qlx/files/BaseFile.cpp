/*
 * Wraps one path and its stream, which is either a plain descriptor or a staged write that
 * replaces the target when committed; stream() picks between them, so reading, writing and seeking
 * serve both. The last known status is cached in status_, and a cached size of zero makes size()
 * ask the system again. Operations that need a stream open one if there is none, and close only
 * what they opened. A staged write goes from openStaging through the writes to a commit or a
 * discard, and both end in endStagedWrite. Slice checksums show how much of a broken transfer can
 * be kept.
 */
#include "qlx/files/BaseFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSStringNormalization.h"
#include "platform/posix/AtomicFileWriter.h"
#include "platform/posix/DirectoryHandle.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/io/BaseBuffer.h"

BaseString kFileAttributeName("fa_name"_lit);
BaseString kFileAttributeType("fa_type"_lit);
BaseString kFileAttributeSize("fa_size"_lit);
BaseString kFileAttributeChangeDate("fa_cdate"_lit);
BaseString kFileAttributeModificationDate("fa_mdate"_lit);
BaseString kFileAttributeAccessDate("fa_adate"_lit);
BaseString kFileAttributeTransferred("fa_to"_lit);
BaseString kFileAttributeResumable("fa_res"_lit);
BaseString kFileAttributeContext("fa_ctx"_lit);
BaseString kFileAttributePackageOffset("fo_pk"_lit);
BaseString kFileTypeRegular("ft_reg"_lit);
BaseString kFileTypeDirectory("ft_dir"_lit);
BaseString kFileTypeSpecial("ft_spc"_lit);
// Keys of the slice dictionaries that sliceChecksums writes and resumeOffsetFromSlices reads back.
// The list may come from a peer, so both ends must use the same key text.
BaseString kFileSliceOffset("FSSO"_lit);
BaseString kFileSliceChecksum("FSCS"_lit);
BaseString kFileSliceLength("FSL"_lit);

namespace {

// Streams opened through BaseFile, for the diagnostics of a failed open.
std::atomic<int> openFileCount {0};

constexpr uint32_t kReadBlockSize = 8192;
// A range copy asks the kernel for this much at a time, and a staged write
// sends its bytes towards the disk after each such piece.
constexpr int64_t kKernelCopyPiece = int64_t(8) << 20;
// A range copy the kernel refuses goes through the read block in pieces of
// this size.
constexpr uint32_t kCopyReadSize = 65536;
constexpr uint32_t kDigestReadSize = 4096;

// copy_file_range's answers for a pair of files it cannot copy between (two
// file systems, a file system or kernel without in-kernel copies): the bytes
// then go through this process.
bool kernelCannotCopy(int error)
{
    // Any other error, a full disk for example, is final and makes copyRange fail.
    return error == EXDEV || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// The system's message for an error number, the same in every locale.
const char* errorText(int error)
{
    // strerrordesc_np returns null for a number it does not know.
    const char* text = strerrordesc_np(error);
    return text ? text : "Unknown error";
}

void reportOpenFailure(int error)
{
    Diagnostics::reportFormat(Diagnostics::Level::error, "qlx.files", "Can't open file: %s", errorText(error));
    Diagnostics::reportFormat(Diagnostics::Level::error, "qlx.files", "Open files %i", openFileCount.load());
}

int openRetrying(const char* path, int flags)
{
    // A signal can interrupt the open, so EINTR means try again. The mode 0666 counts only when
    // O_CREAT makes the file, and the umask is then taken off it.
    int fd;
    do
        fd = ::open(path, flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// $HOME when the path starts with "~" and HOME is set, else null.
const char* homeForTilde(const BaseString* path)
{
    // Only the first character is looked at. Callers put HOME in place of the tilde and keep the
    // rest: with HOME set to "/home/u", "~/a" becomes "/home/u/a".
    return path && path->length() && path->bytes()[0] == '~' ? std::getenv("HOME") : nullptr;
}

// Everything up to and including the last "/" (empty for a bare name).
uint32_t folderPrefixLength(const BaseString* path)
{
    // "/a/b" gives 3, "/" gives 1 and "b" gives 0, so the last component always starts at the
    // returned index.
    const char* slash = static_cast<const char*>(::memrchr(path->bytes(), '/', path->length()));
    return slash ? static_cast<uint32_t>(slash - path->bytes()) + 1 : 0;
}

// The hidden sibling "folder/.name.suffix" of a path.
BaseString* hiddenSibling(const BaseString* path, const char* suffix)
{
    // With the suffix "partial", "/a/b.txt" has a prefix of 3 and becomes "/a/.b.txt.partial".
    // Staying in the same folder keeps the sibling on the same file system in the usual case,
    // which a rename onto the target needs.
    uint32_t prefix = folderPrefixLength(path);
    auto* result = new (0) BaseString(path->bytes(), static_cast<int>(prefix));
    result->appendBytes(".", 1);
    result->appendBytes(path->bytes() + prefix, static_cast<int>(path->length() - prefix));
    result->appendBytes(".", 1);
    result->appendBytes(suffix);
    return result;
}

// Whole seconds of a date read from outside, when they fit a time value.
bool wholeSeconds(const BaseObject* object, time_t& seconds)
{
    auto* date = dynamic_cast<const BaseDate*>(object);
    // NaN, infinity and huge values are refused before the cast, because converting a double that
    // does not fit the integer type is undefined. The cast drops the fraction, so 1.9 becomes 1.
    if (!date || !std::isfinite(date->seconds()) || std::fabs(date->seconds()) > 9.0e15)
        return false;
    seconds = static_cast<time_t>(date->seconds());
    return true;
}

// Removes the entry `name` of the folder `folderFd` without following a
// symbolic link; a folder's content first when recursive. Names are read
// before any is removed, so the listing is not disturbed by the removals.
bool removeEntry(int folderFd, const char* name, bool recursive)
{
    struct stat status;
    if (::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(status.st_mode))
        return ::unlinkat(folderFd, name, 0) == 0;
    if (recursive) {
        // O_NOFOLLOW covers the time since fstatat: if a link has taken the folder's place
        // meanwhile, the open fails and the link's target is not emptied.
        DirectoryHandle folder = DirectoryHandle::openAt(folderFd, name, O_NOFOLLOW);
        if (!folder.isValid())
            return false;
        for (const std::string& entryName : folder.entryNames()) {
            // Children are removed relative to the open folder's descriptor, so renaming a parent
            // does not lead the walk elsewhere. The first failure ends it, and what was removed up
            // to then stays removed.
            if (entryName != "." && entryName != ".." && !removeEntry(folder.descriptor(), entryName.c_str(), true))
                return false;
        }
    }
    // Fails on a folder that still has entries, which is how a call that is not recursive leaves a
    // filled folder alone.
    return ::unlinkat(folderFd, name, AT_REMOVEDIR) == 0;
}

}  // namespace

// ---- construction ---------------------------------------------------------------------

BaseFile::BaseFile(const BaseString* path, int mode, bool followLinks) : followLinks_(followLinks)
{
    // Built in place: a file may be made where no pool is open.
    path_ = new BaseString();
    if (path) {
        if (const char* home = homeForTilde(path)) {
            path_->appendBytes(home);
            path_->appendBytes(path->bytes() + 1, static_cast<int>(path->length() - 1));
        } else {
            path_->appendString(path);
        }
    }
    // One trailing slash is dropped so that the last component can be found: "/tmp/" becomes
    // "/tmp". The root "/" and a drive root such as "C:/" keep theirs, as without it they would be
    // an empty path or a different one.
    uint32_t length = path_->length();
    if (length > 1 && path_->bytes()[length - 1] == '/' && !(length == 3 && path_->bytes()[1] == ':'))
        path_->removeLastCharacters(1);
    readStatus(path_->cString());

    auto createFile = [this](int truncate) {
        // Opened only to make the file; closed again at once.
        FileDescriptor created(openRetrying(path_->cString(), O_WRONLY | O_CREAT | O_CLOEXEC | truncate));
        // The status read earlier predates the file, so it is read again for exists() and size().
        readStatus(path_->cString());
    };
    switch (mode) {
    case BaseFileModeExisting:
        valid_ = exists();
        break;
    case BaseFileModeCreate:
        // An existing file keeps its content. O_EXCL is not used, so a file that another process
        // made since the status was read is accepted as well.
        if (!exists())
            createFile(0);
        valid_ = true;
        break;
    case BaseFileModeTruncate:
        createFile(O_TRUNC);
        valid_ = true;
        break;
    case BaseFileModeRead:
        valid_ = open(true);
        break;
    case BaseFileModeReadWriteTruncate:
        valid_ = openStream(path_, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC);
        // Opening with O_CREAT and O_TRUNC may have made or emptied the file, which the status
        // read above does not show.
        refreshStatus();
        break;
    case BaseFileModeReadWriteAppend:
        // The stream only starts at the end. O_APPEND is not set, so after a seek the next write
        // lands at the new position.
        valid_ = openStream(path_, O_RDWR | O_CREAT | O_CLOEXEC) && ::lseek(file_.get(), 0, SEEK_END) >= 0;
        refreshStatus();
        break;
    default:
        valid_ = true;
        break;
    }
}

BaseFile::~BaseFile()
{
    // A staged write that was not committed is discarded here: destroying the object never
    // replaces the target.
    if (staging_)
        (void)discardStagedWrite();
    else if (file_.isValid())
        (void)closeStream();
    release(path_);
    release(readBlock_);
    release(context_);
}

const char* BaseFile::className() const
{
    return "BaseFile";
}

// ---- status --------------------------------------------------------------------------------

namespace {

void fillStatus(const struct stat& system, int64_t& size, int64_t& accessTime, int64_t& modificationTime,
                int64_t& changeTime)
{
    size = system.st_size;
    accessTime = system.st_atim.tv_sec;
    modificationTime = system.st_mtim.tv_sec;
    changeTime = system.st_ctim.tv_sec;
}

}  // namespace

void BaseFile::readStatus(const char* path) const
{
    struct stat system;
    int result = followLinks_ ? ::stat(path, &system) : ::lstat(path, &system);
    // Reset before the result is checked, so a failed call leaves nothing of an earlier entry
    // behind.
    status_ = Status();
    if (result != 0)
        return;
    // Devices, sockets, pipes and, when links are not followed, the links themselves all count as
    // special, and exists() is false for them.
    status_.type = S_ISREG(system.st_mode)   ? EntryType::regular
                   : S_ISDIR(system.st_mode) ? EntryType::directory
                                             : EntryType::special;
    fillStatus(system, status_.size, status_.accessTime, status_.modificationTime, status_.changeTime);
}

void BaseFile::refreshStatus() const
{
    struct stat system;
    // An open stream is asked through its descriptor, so the answer concerns the file being used
    // even if its path now names another. Otherwise the path is asked, which during a staged write
    // is the staging file's.
    if (stream() < 0 || ::fstat(stream(), &system) != 0) {
        readStatus(staging_ ? staging_->stagingPath().c_str() : path_->cString());
        return;
    }
    // There is no directory case: open() accepts only regular files, and the system refuses to
    // open a directory for writing.
    status_.type = S_ISREG(system.st_mode) ? EntryType::regular : EntryType::special;
    fillStatus(system, status_.size, status_.accessTime, status_.modificationTime, status_.changeTime);
}

bool BaseFile::exists() const
{
    return status_.type == EntryType::regular || status_.type == EntryType::directory;
}

bool BaseFile::isDirectory() const
{
    return status_.type == EntryType::directory;
}

bool BaseFile::isRegularFile() const
{
    return status_.type == EntryType::regular;
}

bool BaseFile::isDotEntry() const
{
    if (!isDirectory())
        return false;
    // For "/a/.." the prefix is 3 and the rest is "..". Only the text is compared, so a path that
    // merely leads to the same folder is not a dot entry.
    uint32_t prefix = folderPrefixLength(path_);
    std::string_view last = path_->view().substr(prefix);
    return last == "." || last == "..";
}

bool BaseFile::isHidden() const
{
    uint32_t prefix = folderPrefixLength(path_);
    // The length check covers "/", where the prefix is the whole path and no character follows it.
    // "." and ".." count as hidden too.
    return prefix < path_->length() && path_->bytes()[prefix] == '.';
}

BaseString* BaseFile::name() const
{
    return normalizePathNFC(path_->lastPathComponent(1));
}

BaseString* BaseFile::path() const
{
    return normalizePathNFC(path_);
}

BaseDate* BaseFile::changeDate() const
{
    return new (0) BaseDate(static_cast<double>(status_.changeTime));
}

BaseDate* BaseFile::modificationDate() const
{
    return new (0) BaseDate(static_cast<double>(status_.modificationTime));
}

BaseDate* BaseFile::accessDate() const
{
    return new (0) BaseDate(static_cast<double>(status_.accessTime));
}

BaseDictionary* BaseFile::attributes() const
{
    // Refreshed once at the start, so type, size and dates come from the same reading.
    refreshStatus();
    auto* attributes = new (0) BaseDictionary();
    bool regular = isRegularFile();
    attributes->setObjectForKey(name(), &kFileAttributeName);
    attributes->setObjectForKey(regular         ? &kFileTypeRegular
                                : isDirectory() ? &kFileTypeDirectory
                                                : &kFileTypeSpecial,
                                &kFileAttributeType);
    attributes->setObjectForKey(new (0) BaseNumber(static_cast<long long>(regular ? status_.size : 0)),
                                &kFileAttributeSize);
    attributes->setObjectForKey(changeDate(), &kFileAttributeChangeDate);
    attributes->setObjectForKey(modificationDate(), &kFileAttributeModificationDate);
    attributes->setObjectForKey(accessDate(), &kFileAttributeAccessDate);
    // The optional keys are left out when there is nothing to tell, so a reader must take a
    // missing key as no progress, not resumable or no context.
    if (regular && transferred_ > 0)
        attributes->setObjectForKey(new (0) BaseNumber(static_cast<long long>(transferred_)),
                                    &kFileAttributeTransferred);
    if (regular && resumable_)
        attributes->setObjectForKey(new (0) BaseNumber(true), &kFileAttributeResumable);
    if (context_)
        attributes->setObjectForKey(context_, &kFileAttributeContext);
    return attributes;
}

BaseString* BaseFile::toString(uint32_t formatWord) const
{
    return attributes()->toString(formatWord);
}

// ---- stream -------------------------------------------------------------------------------

int BaseFile::stream() const
{
    return staging_ ? staging_->descriptor() : file_.get();
}

bool BaseFile::openStream(const BaseString* path, int flags)
{
    file_.reset(openRetrying(path->cString(), flags));
    if (!file_.isValid()) {
        reportOpenFailure(errno);
        return false;
    }
    // An error on an earlier stream must not make readAll reject what it reads from this one.
    readFailed_ = false;
    // Counted only on success and taken back in closeStream. openStaging and endStagedWrite form
    // the other such pair, so each stream must end through its own one.
    ++openFileCount;
    return true;
}

bool BaseFile::closeStream()
{
    --openFileCount;
    return file_.close();
}

bool BaseFile::open(bool readOnly)
{
    // A stream that is already open is kept as it is, even if it was opened for reading and the
    // caller now asks to write.
    if (isOpen())
        return true;
    readStatus(path_->cString());
    // Checked before opening, because opening a pipe, for example, can block until the other end
    // is opened.
    if (!isRegularFile())
        return false;
    int flags = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | (followLinks_ ? 0 : O_NOFOLLOW);
    return openStream(path_, flags);
}

bool BaseFile::closeFile()
{
    // Closing a staged write commits it, so a caller that wants to drop the new content must call
    // discardStagedWrite instead. Closing a file with no stream succeeds.
    if (staging_)
        return commitStagedWrite();
    return !file_.isValid() || closeStream();
}

// Makes one successful system read at most, so count may come back smaller than asked. False with
// a count of 0 means the end of the file as well as an error; readFailed_ tells the two apart.
// Asking for 0 bytes on an open file succeeds without a read.
bool BaseFile::read(void* destination, uint32_t& count)
{
    if (!isOpen()) {
        count = 0;
        return false;
    }
    if (count == 0)
        return true;
    ssize_t n;
    do
        n = ::read(stream(), destination, count);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        readFailed_ = true;
    count = n > 0 ? static_cast<uint32_t>(n) : 0;
    return n > 0;
}

bool BaseFile::write(const void* source, uint32_t count)
{
    if (!isOpen())
        return false;
    const char* bytes = static_cast<const char*>(source);
    // The system may take only part of the bytes: if 4096 of 10000 are accepted, the loop goes on
    // with the remaining 5904. On failure the part already accepted stays in the file.
    while (count) {
        ssize_t n = ::write(stream(), bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<uint32_t>(n);
    }
    // Zero marks the cached size as unknown, so the next size() reads the status again.
    status_.size = 0;
    return true;
}

bool BaseFile::flush()
{
    // write hands its bytes straight to the system and this class buffers none, so there is
    // nothing to send here. It does not force data to the disk either.
    return isOpen();
}

bool BaseFile::truncate(int64_t length)
{
    // The stream position does not move. After a cut to below it, a write without a seek leaves a
    // gap that reads as zeros.
    if (!isOpen() || length < 0 || ::ftruncate(stream(), length) != 0)
        return false;
    status_.size = 0;
    return true;
}

bool BaseFile::skip(uint32_t count)
{
    // The system allows a position past the end, so success does not show that count bytes were
    // there to skip.
    return isOpen() && ::lseek(stream(), count, SEEK_CUR) >= 0;
}

int64_t BaseFile::tell()
{
    return isOpen() ? ::lseek(stream(), 0, SEEK_CUR) : -1;
}

bool BaseFile::seek(int64_t position)
{
    if (!isOpen() || position < 0 || ::lseek(stream(), position, SEEK_SET) != position)
        return false;
    // A new position starts afresh, so an earlier read error no longer counts. readAll depends on
    // this when it tests readFailed_ after its own reads.
    readFailed_ = false;
    return true;
}

int64_t BaseFile::size()
{
    if (!isRegularFile())
        return 0;
    // A size other than zero is taken from the cache, so growth caused by another process shows
    // only after refreshStatus. An empty file is asked about on every call, since zero also means
    // unknown.
    if (status_.size)
        return status_.size;
    refreshStatus();
    return isRegularFile() ? status_.size : 0;
}

// Reads into one block that the object keeps and reuses, so the returned pointer holds good only
// until the next readChunk. A result of 0, with a null block, stands for the end, an error or a
// file that is not open.
uint32_t BaseFile::readChunk(uint32_t count, const char*& block)
{
    block = nullptr;
    if (!isOpen() || count == 0)
        return 0;
    if (!readBlock_)
        readBlock_ = new BaseBuffer(kReadBlockSize);
    // The length is set to the wanted count to make room for the read, and afterwards to what
    // really arrived: asked for 4096 with 100 bytes left, the block ends up 100 long.
    if (!readBlock_->setLength(count))
        return 0;
    if (!read(readBlock_->bytes(), count))
        return 0;
    readBlock_->setLength(count);
    block = readBlock_->bytes();
    return count;
}

BaseBuffer* BaseFile::readAll()
{
    // Remembers whether the stream is ours to close. A caller's open stream stays open, but its
    // position is moved.
    bool opened = !isOpen();
    if (!open(true))
        return nullptr;
    BaseBuffer* result = nullptr;
    int64_t total = size();
    // The buffer's length is 32 bits wide, so a file of UINT32_MAX bytes or more gives null
    // instead of a cut size.
    if (total < UINT32_MAX && seek(0)) {
        auto* buffer = new (0) BaseBuffer();
        uint32_t wanted = static_cast<uint32_t>(total);
        if (buffer->setLength(wanted)) {
            uint32_t got = 0;
            // read may deliver less than asked, so it is repeated until everything is there or it
            // returns false.
            while (got < wanted) {
                uint32_t n = wanted - got;
                if (!read(buffer->bytes() + got, n))
                    break;
                got += n;
            }
            buffer->setLength(got);
            // A file that became shorter meanwhile yields the bytes that were found, but a read
            // error yields null, so a caller never takes a broken read for the whole content. An
            // empty file gives an empty buffer.
            if (!readFailed_)
                result = buffer;
        }
    }
    if (opened)
        (void)closeFile();  // opened for reading: nothing to lose
    return result;
}

bool BaseFile::writeBufferAndClose(const BaseBuffer* buffer)
{
    refreshStatus();
    // Replaces the content of an existing regular file that is not open; it does not create one.
    // The bytes go to a staging file, so a failed write leaves the old content in place.
    if (!buffer || isOpen() || !isRegularFile() || !openStaging(false))
        return false;
    if (!writeBuffer(buffer)) {
        (void)discardStagedWrite();
        return false;
    }
    return commitStagedWrite();
}

bool BaseFile::copyTo(const BaseString* destination)
{
    refreshStatus();
    if (!isRegularFile() || !destination)
        return false;
    // BaseFileModeAny neither opens nor creates the destination, which stays as it is until the
    // commit.
    BaseRef<BaseFile> target = adoptRef(new BaseFile(destination, BaseFileModeAny));
    if (!target->beginStagedWrite(false))
        return false;
    if (!target->copyContents(this, 0)) {
        (void)target->discardStagedWrite();
        return false;
    }
    return target->commitStagedWrite();
}

bool BaseFile::copyContents(BaseFile* source, int64_t offset)
{
    // A null or missing source counts as nothing to copy and succeeds, while a source that exists
    // but cannot be opened fails.
    if (!source)
        return true;
    source->refreshStatus();
    if (!source->exists())
        return true;
    bool opened = !source->isOpen();
    if (!source->open(true))
        return false;
    // With 100 bytes in the source, offset 30 copies 70. An offset past the end copies nothing and
    // succeeds; a negative one fails.
    const bool ok = offset >= 0 && copyRange(source, offset, std::max<int64_t>(0, source->size() - offset));
    if (opened)
        (void)source->closeFile();  // opened for reading: nothing to lose
    return ok;
}

bool BaseFile::copyRange(BaseFile* source, int64_t offset, int64_t count)
{
    if (!source || !source->isOpen() || !isOpen() || offset < 0 || count < 0)
        return false;
    // The cached size is dropped before the first byte is copied, so it is not relied on even when
    // the copy fails halfway.
    status_.size = 0;
    bool inKernel = true;
    int64_t sinceWriteback = 0;
    while (count > 0) {
        int64_t copied;
        if (inKernel) {
            // The source offset is passed in a variable, so the source's own position does not
            // move. The null for the target makes the kernel write at the target's current
            // position and advance it.
            loff_t from = offset;
            copied = ::copy_file_range(source->stream(), &from, stream(), nullptr,
                                       static_cast<std::size_t>(std::min(count, kKernelCopyPiece)), 0);
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied < 0 && kernelCannotCopy(errno)) {
                inKernel = false;
                // The kernel copy left the source's position alone, so it has to be moved to the
                // first byte not yet copied before readChunk takes over. The target's position is
                // already right.
                if (!source->seek(offset))
                    return false;
                continue;
            }
        } else {
            const char* block;
            copied = source->readChunk(static_cast<uint32_t>(std::min<int64_t>(count, kCopyReadSize)), block);
            if (copied > 0 && !write(block, static_cast<uint32_t>(copied)))
                return false;
        }
        // Nothing copied: the source ended early or could not be read.
        if (copied <= 0)
            return false;
        offset += copied;
        count -= copied;
        sinceWriteback += copied;
        // Spreads the disk work over the copy, so less is left for the flush at commit. With
        // pieces of 65536 bytes, the 8 MiB mark is reached after 128 of them.
        if (staging_ && sinceWriteback >= kKernelCopyPiece) {
            staging_->startWriteback();
            sinceWriteback = 0;
        }
    }
    return true;
}

// ---- folders and removal ----------------------------------------------------------------

BaseString* BaseFile::childPath(const BaseString* folder, const BaseString* name)
{
    auto* result = new (0) BaseString(folder->bytes(), static_cast<int>(folder->length()));
    result->appendBytes("/", 1);
    result->appendString(name);
    return result;
}

BaseArray* BaseFile::entryNames(const BaseString* folder, bool skipHidden, bool followLinks)
{
    auto* names = new (0) BaseArray();
    DirectoryHandle listing = DirectoryHandle::open(folder->cString(), followLinks ? 0 : O_NOFOLLOW);
    for (const std::string& name : listing.entryNames()) {
        // "." and ".." are not filtered out as such; they drop out only with the other dot names
        // when skipHidden is set.
        if (!skipHidden || name[0] != '.')
            names->addObject(new (0) BaseString(name.data(), static_cast<int>(name.size())));
    }
    return names;
}

BaseArray* BaseFile::contentsOfDirectory(int skip)
{
    auto* result = new (0) BaseArray();
    refreshStatus();
    if (!isDirectory())
        return result;
    // Only the value 1 for skip leaves out hidden entries. The names are normalized for the caller
    // and may differ in bytes from those on the disk.
    for (BaseObject* name : BaseArray::ConstIterator(entryNames(path_, skip == 1, followLinks_)))
        result->addObject(normalizePathNFC(static_cast<BaseString*>(name)));
    return result;
}

BaseArray* BaseFile::contentsAttributes(int skip)
{
    auto* result = new (0) BaseArray();
    refreshStatus();
    if (!isDirectory())
        return result;
    // The paths are built from the names as listed, not normalized, because a file system that
    // compares bytes would not find a recomposed name.
    for (BaseObject* name : BaseArray::ConstIterator(entryNames(path_, skip == 1, followLinks_))) {
        BaseRef<BaseFile> entry =
            adoptRef(new BaseFile(childPath(path_, static_cast<BaseString*>(name)), BaseFileModeExisting));
        result->addObject(entry->attributes());
    }
    return result;
}

bool BaseFile::remove(int flags)
{
    // The stream ends first, so no open descriptor keeps the removed file's storage in use and no
    // later commit brings the path back.
    if (staging_)
        (void)discardStagedWrite();
    else if (file_.isValid())
        (void)closeStream();
    bool removed = removeEntry(AT_FDCWD, path_->cString(), flags & BaseFileRemoveRecursive);
    readStatus(path_->cString());
    if (removed && (flags & BaseFileRemoveEmptyParents)) {
        BaseString* parent = path_->stringByDeletingLastPathComponent();
        // rmdir refuses a folder that still has entries, so the climb ends at the first parent in
        // use. Removing "a/b/c" tries "a/b" next and goes on to "a" only if that worked.
        while (!parent->isEmpty() && ::rmdir(parent->cString()) == 0)
            parent = parent->stringByDeletingLastPathComponent();
    }
    return removed;
}

bool BaseFile::createAsDirectory()
{
    // Makes one level only and returns false if the entry already exists, unlike
    // createDirectoryAtPath, which accepts an existing folder.
    bool created = ::mkdir(path_->cString(), 0777) == 0;
    readStatus(path_->cString());
    return created;
}

bool BaseFile::createDirectoryAtPath(const BaseString* path, bool withIntermediates)
{
    if (!path)
        return false;
    BaseString* expanded = expandTilde(const_cast<BaseString*>(path));
    // The whole path is tried first, so the walk over its components is needed only when that
    // fails for a reason other than EEXIST, usually a missing parent.
    if (::mkdir(expanded->cString(), 0777) != 0 && errno != EEXIST && withIntermediates) {
        auto* partial = new (0) BaseString();
        for (BaseObject* component : BaseArray::ConstIterator(expanded->componentsSeparatedByString("/"))) {
            partial->appendString(static_cast<BaseString*>(component));
            partial->appendBytes("/", 1);
            // For "/x/y" the partial path grows as "/", "/x/" and "/x/y/". The root and a drive
            // prefix such as "C:/" are passed over, as they are not folders to make.
            bool drivePrefix = partial->length() == 3 && partial->bytes()[1] == ':';
            if (partial->view() == "/" || drivePrefix)
                continue;
            if (::mkdir(partial->cString(), 0777) != 0 && errno != EEXIST)
                break;
        }
    }
    struct stat status;
    // The result rests on what is there now, not on the mkdir calls: a folder that existed before
    // or that another process made meanwhile is a success, a file of that name is not.
    return ::stat(expanded->cString(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool BaseFile::setDates(const BaseDictionary* attributes)
{
    struct timespec times[2] = {};
    // utimensat expects the access time first and the modification time second. Both dates must be
    // present and usable; otherwise nothing is changed. The nanoseconds stay at the zero set
    // above.
    if (!wholeSeconds(BaseDictionary::objectForKey(attributes, &kFileAttributeAccessDate), times[0].tv_sec) ||
        !wholeSeconds(BaseDictionary::objectForKey(attributes, &kFileAttributeModificationDate), times[1].tv_sec))
        return false;
    bool ok = ::utimensat(AT_FDCWD, path_->cString(), times, followLinks_ ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    refreshStatus();
    return ok;
}

void BaseFile::setContext(BaseObject* context)
{
    setRetained(context_, context);
}

// ---- resumable transfers ------------------------------------------------------------------

int64_t BaseFile::digestNext(int64_t limit, BaseString*& hexDigest)
{
    BaseRef<BaseMD5> digest = adoptRef(BaseMD5::create());
    int64_t fed = 0;
    const char* block;
    // Starts at the current position and leaves it after the last byte fed, so successive calls
    // walk through the file. A limit of 10000 is read as 4096, 4096 and 1808. A result below the
    // limit means that the file ended or a read failed, and the digest then covers only the bytes
    // fed.
    while (fed < limit) {
        uint32_t n = readChunk(static_cast<uint32_t>(std::min<int64_t>(kDigestReadSize, limit - fed)), block);
        if (n == 0)
            break;
        digest->update(block, n);
        fed += n;
    }
    hexDigest = digest->hexDigest();
    return fed;
}

BaseArray* BaseFile::sliceChecksums()
{
    auto* slices = new (0) BaseArray();
    bool opened = !isOpen();
    if (!open(true))
        return slices;
    if (seek(0)) {
        int64_t total = size();
        // The slices follow one another without gaps from offset 0. A file of two and a half slice
        // lengths gives three, the last of them half as long.
        for (int64_t offset = 0; offset < total;) {
            BaseString* checksum;
            int64_t length = digestNext(kSliceLength, checksum);
            // The file became shorter or could not be read. Without this exit the offset would
            // stand still and the loop would not end.
            if (length == 0)
                break;
            auto* slice = new (0) BaseDictionary();
            slice->setObjectForKey(new (0) BaseNumber(static_cast<long long>(offset)), &kFileSliceOffset);
            slice->setObjectForKey(checksum, &kFileSliceChecksum);
            slice->setObjectForKey(new (0) BaseNumber(static_cast<long long>(length)), &kFileSliceLength);
            slices->addObject(slice);
            offset += length;
        }
    }
    if (opened)
        (void)closeFile();  // opened for reading: nothing to lose
    Diagnostics::reportFormat(Diagnostics::Level::debug, "qlx.files", "Slices:\n%s",
                              slices->toString(BaseFormatQuotedPropertyList)->cString());
    return slices;
}

void BaseFile::resumeOffsetFromSlices(const BaseArray* slices)
{
    if (!slices)
        return;
    // Cleared before the open, so a file that is missing or cannot be read starts again from the
    // beginning.
    transferred_ = 0;
    bool opened = !isOpen();
    if (!open(true))
        return;
    // A slice counts only where the previous one ended, so a list from a
    // peer can move the offset no further than the bytes both sides agree on.
    for (BaseObject* item : BaseArray::ConstIterator(slices)) {
        auto* slice = dynamic_cast<BaseDictionary*>(item);
        auto* offset = dynamic_cast<BaseNumber*>(BaseDictionary::objectForKey(slice, &kFileSliceOffset));
        auto* length = dynamic_cast<BaseNumber*>(BaseDictionary::objectForKey(slice, &kFileSliceLength));
        auto* checksum = BaseDictionary::objectForKey(slice, &kFileSliceChecksum);
        // The length comes from the list, so it must be above zero and within kSliceLength, which
        // also bounds the bytes hashed per entry. The seek starts each entry exactly at the agreed
        // offset.
        if (!offset || !length || offset->longLongValue() != transferred_ || length->longLongValue() <= 0 ||
            length->longLongValue() > kSliceLength || !seek(transferred_))
            break;
        BaseString* local;
        // The local file must hold the full length and give the same checksum. With slices of 100
        // and 50 bytes, a mismatch in the second leaves transferred_ at 100.
        if (digestNext(length->longLongValue(), local) != length->longLongValue() ||
            !BaseObject::areEqual(local, checksum))
            break;
        transferred_ += length->longLongValue();
    }
    if (opened)
        (void)closeFile();  // opened for reading: nothing to lose
}

void BaseFile::markResumableIfLarge()
{
    // A file of exactly one slice length is not marked, and a mark set earlier is not taken away.
    if (size() > kSliceLength)
        resumable_ = true;
}

bool BaseFile::openStaging(bool resumable)
{
    // A fresh write gets a staging file of its own, so writers of one path
    // at once never mix their bytes; a resumable one continues the
    // ".partial" file a broken transfer left.
    BaseString* partial = resumable ? partialPath(path_) : nullptr;
    // As a file opened by the system's default would be: 0666 less the
    // umask, and a replaced target keeps its permissions.
    auto writer = std::make_unique<AtomicFileWriter>(
        path_->cString(), AtomicFileWriter::Permissions::forNewFile(0666), partial ? partial->cString() : "",
        resumable ? AtomicFileWriter::Staging::resumable : AtomicFileWriter::Staging::fresh);
    if (!writer->isOpen()) {
        reportOpenFailure(writer->error());
        return false;
    }
    // Stored only once the writer is open, so a failure leaves the object without a stream, as it
    // was. From here on stream() gives the staging descriptor.
    staging_ = std::move(writer);
    readFailed_ = false;
    ++openFileCount;
    // Now describes the staging file, so for a resumed transfer size() gives the bytes already
    // there.
    refreshStatus();
    return true;
}

bool BaseFile::beginStagedWrite(bool resumable)
{
    // Refused while a stream is open, since stream() would turn to the staging file and leave the
    // other descriptor hidden behind it.
    if (isOpen())
        return false;
    resumable_ = resumable;
    return openStaging(resumable);
}

bool BaseFile::commitStagedWrite()
{
    return commitStaging(true);
}

void BaseFile::startStagedWriteback()
{
    if (staging_)
        staging_->startWriteback();
}

bool BaseFile::syncStagedData()
{
    // First half of a commit in steps: the data is synced here, commitSyncedStagedWrite then
    // commits without flushing, and syncFolder can flush the folder afterwards. Several files in
    // one folder can thus share a single folder sync.
    return staging_ && staging_->syncData();
}

bool BaseFile::commitSyncedStagedWrite()
{
    return commitStaging(false);
}

bool BaseFile::commitStaging(bool flush)
{
    if (!staging_)
        return false;
    bool ok = staging_->commit(flush ? AtomicFileWriter::Flush::fileAndFolder : AtomicFileWriter::Flush::none);
    // Runs whether or not the commit worked, so after a failure there is no staged write left to
    // retry or discard.
    endStagedWrite();
    return ok;
}

bool BaseFile::syncFolder(const BaseString* path)
{
    return path && AtomicFileWriter::syncFolder(path->cString());
}

bool BaseFile::discardStagedWrite()
{
    if (!staging_)
        return false;
    staging_->rollback();
    endStagedWrite();
    return true;
}

void BaseFile::endStagedWrite()
{
    // Must follow the commit or rollback, as it destroys the writer. The status is then read from
    // the target path, because the cached one belonged to the staging file.
    staging_.reset();
    --openFileCount;
    readStatus(path_->cString());
}

// ---- class operations -----------------------------------------------------------------------

BaseFile* BaseFile::openFile(const BaseString* path, int mode)
{
    auto* file = new (0) BaseFile(path, mode);
    // What counts as valid depends on the mode: BaseFileModeExisting gives null for a missing
    // path, while BaseFileModeAny gives an object for any path.
    return file->isValid() ? file : nullptr;
}

bool BaseFile::existsAtPath(const BaseString* path)
{
    return adoptRef(new BaseFile(path, BaseFileModeExisting))->exists();
}

bool BaseFile::removeItemAtPath(const BaseString* path, int flags)
{
    return adoptRef(new BaseFile(path, BaseFileModeAny))->remove(flags);
}

bool BaseFile::moveItem(const BaseString* from, const BaseString* to)
{
    if (!from || !to)
        return false;
    // rename replaces an existing destination file in one step, but it cannot cross file systems;
    // such a move fails, and nothing is copied instead.
    return ::rename(expandTilde(const_cast<BaseString*>(from))->cString(),
                    expandTilde(const_cast<BaseString*>(to))->cString()) == 0;
}

bool BaseFile::copyItem(const BaseString* source, const BaseString* destination)
{
    return adoptRef(new BaseFile(source, BaseFileModeExisting))->copyTo(destination);
}

bool BaseFile::copyItemReplacing(const BaseString* source, const BaseString* destination)
{
    if (existsAtPath(destination) && !removeItemAtPath(destination, 0))
        return false;
    return copyItem(source, destination);
}

BaseBuffer* BaseFile::readFileAtPath(const BaseString* path)
{
    return adoptRef(new BaseFile(path, BaseFileModeExisting))->readAll();
}

BaseString* BaseFile::uniqueFilePath(const BaseString* folder, const BaseString* name, const BaseString* extension)
{
    // The first try has no number: "f/a.txt", then "f/a 1.txt", "f/a 2.txt" and so on. The name is
    // only found to be free, not reserved, so another process can still take it before the caller
    // does.
    for (unsigned int number = 0;; ++number) {
        auto* candidate = new (0) BaseString();
        candidate->appendFormat("%S/%S", folder, name);
        if (number)
            candidate->appendFormat(" %u", number);
        if (extension)
            candidate->appendFormat(".%S", extension);
        if (!existsAtPath(candidate))
            return candidate;
    }
}

BaseString* BaseFile::expandTilde(BaseString* path)
{
    const char* home = homeForTilde(path);
    // Returns the argument itself when there is nothing to expand, so a caller must not take the
    // result for a copy it may change.
    if (!home)
        return path;
    auto* expanded = new (0) BaseString(home);
    expanded->appendBytes(path->bytes() + 1, static_cast<int>(path->length() - 1));
    return expanded;
}

BaseString* BaseFile::normalizePathNFC(BaseString* text)
{
    if (!text || text->isASCII())
        return text;
    std::string composed;
    // Text that cannot be normalized is returned unchanged, so the caller still has a name to work
    // with.
    if (!NSStringNormalizeToNFC(text->view(), composed))
        return text;
    return new (0) BaseString(composed.data(), static_cast<int>(composed.size()));
}

BaseString* BaseFile::temporaryDirectory()
{
    // Worked out on the first call and kept for the life of the process, so a later change of
    // TMPDIR has no effect. An unset or empty TMPDIR gives "/tmp".
    static BaseString* const folder = [] {
        const char* value = std::getenv("TMPDIR");
        return new BaseString(value && *value ? value : "/tmp");
    }();
    return folder;
}

BaseFile* BaseFile::newTemporaryFile()
{
    auto* pattern = new (0) BaseString();
    pattern->appendFormat("%S/BaseFileXXXXXX", temporaryDirectory());
    // mkostemp writes the chosen name over the six X characters, so it needs a buffer of its own
    // that can be changed. A path cut at 1023 bytes loses some of them, and mkostemp then refuses
    // it.
    std::string name(pattern->stringByReplacingOccurrences("//", "/")->view().substr(0, 1023));
    if (!FileDescriptor(::mkostemp(name.data(), O_CLOEXEC)).isValid())
        return nullptr;
    // mkostemp has already created the file and its descriptor is closed again, so the object
    // starts without a stream. It comes from plain new, so the caller has to release it.
    return new BaseFile(BaseString::stringWithCString(name.c_str()), BaseFileModeExisting);
}

int64_t BaseFile::diskSpace(const BaseString* path, int64_t* total, int64_t* used)
{
    struct statvfs system;
    // On failure the result is 0 and total and used are not written, so a caller should set them
    // beforehand.
    if (!path || ::statvfs(path->cString(), &system) != 0) {
        Diagnostics::reportFormat(Diagnostics::Level::error, "qlx.files", "Unable to find freespace: %s",
                                  errorText(path ? errno : EINVAL));
        return 0;
    }
    int64_t fragment = static_cast<int64_t>(system.f_frsize);
    if (total)
        *total = static_cast<int64_t>(system.f_blocks) * fragment;
    if (used)
        *used = static_cast<int64_t>(system.f_blocks - system.f_bfree) * fragment;
    // f_bavail leaves out blocks reserved for privileged users, which f_bfree includes, so used
    // and the result need not add up to the total. With 1000 blocks of 4096 bytes, 300 free and
    // 250 available, used is 2867200 and the result 1024000.
    return static_cast<int64_t>(system.f_bavail) * fragment;
}

BaseString* BaseFile::formatByteSize(long long bytes)
{
    // Negative values end here too and are printed as plain bytes.
    if (bytes < 1000)
        return BaseString::stringWithFormat("%lld B", bytes);
    static const char units[] = "KMGTPE";
    double value = static_cast<double>(bytes);
    int divisions = 0;
    // Going on from 999.5 keeps the number before the unit short: 999499 bytes print as "999.5
    // KB", while 999600 is divided once more and prints as "1.0 MB". The limit of six divisions
    // matches the six unit letters.
    do
        value /= 1000;
    while (++divisions < 6 && value >= 999.5);
    return BaseString::stringWithFormat("%.1f %cB", value, units[divisions - 1]);
}

BaseString* BaseFile::partialPath(const BaseString* path)
{
    return path ? hiddenSibling(path, "partial") : nullptr;
}

BaseFile* BaseFile::existingPartialFile(const BaseString* path)
{
    BaseString* partial = partialPath(path);
    return partial ? openFile(partial, BaseFileModeExisting) : nullptr;
}

// ---- received files ----------------------------------------------------------------------------

bool BaseFile::isPlainName(const BaseString* name)
{
    if (!name || name->isEmpty())
        return false;
    // The name must be a single component. A slash would add levels, "." and ".." would name other
    // folders, and a zero byte would end the path early once it is used as a C string.
    std::string_view text = name->view();
    return text != "." && text != ".." && text.find('/') == std::string_view::npos &&
           text.find('\0') == std::string_view::npos;
}

BaseString* BaseFile::receivedFilePath(const BaseString* folder, const BaseString* context, const BaseString* name)
{
    if (!folder || !isPlainName(name))
        return nullptr;
    auto* path = new (0) BaseString(folder->bytes(), static_cast<int>(folder->length()));
    if (context) {
        // Each part of the context must be a plain name, so "a/b" adds two levels, while "../b" or
        // "a//b" gives null. No part can therefore climb out of the folder by its name.
        for (BaseObject* component : BaseArray::ConstIterator(context->componentsSeparatedByString("/"))) {
            if (!isPlainName(static_cast<BaseString*>(component)))
                return nullptr;
            path->appendPathComponent(static_cast<BaseString*>(component));
        }
    }
    path->appendPathComponent(name);
    return path;
}
