#include "qlx/files/StagedWriteBatch.h"

#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/files/BaseFile.h"

StagedWriteBatch::~StagedWriteBatch()
{
    discard();
}

StagedWriteBatch::StagedWriteBatch(StagedWriteBatch&& other) noexcept : entries_(std::move(other.entries_))
{
    other.entries_.clear();
}

StagedWriteBatch& StagedWriteBatch::operator=(StagedWriteBatch&& other) noexcept
{
    if (this != &other) {
        discard();
        entries_ = std::move(other.entries_);
        other.entries_.clear();
    }
    return *this;
}

void StagedWriteBatch::add(BaseFile* file, BaseDictionary* attributes)
{
    entries_.push_back({BaseObject::retain(file), BaseObject::retain(attributes)});
}

bool StagedWriteBatch::commit()
{
    BaseAutoreleasePool pool;
    // A file alone flushes only itself: flushing the whole file system
    // would also write out everything other programs left pending.
    if (entries_.size() == 1) {
        const Entry& entry = entries_.front();
        const bool committed = entry.file->commitStagedWrite();
        if (committed)
            (void)entry.file->setDates(entry.attributes);  // the content is in place; its dates are a nicety
        discard();
        return committed;
    }
    // One flush for each file system the batch wrote on (a received folder
    // may hold a mount point), before any rename.
    std::set<dev_t> flushed;
    std::set<std::string> folders;
    for (const Entry& entry : entries_) {
        const std::string folder = entry.file->path()->stringByDeletingLastPathComponent()->cString();
        struct stat status;
        if (::stat(folder.c_str(), &status) != 0 ||
            (flushed.insert(status.st_dev).second && !entry.file->syncStagedFileSystem())) {
            discard();
            return false;
        }
        folders.insert(folder);
    }
    bool ok = true;
    for (const Entry& entry : entries_) {
        if (!entry.file->commitSyncedStagedWrite()) {
            ok = false;
            continue;
        }
        (void)entry.file->setDates(entry.attributes);  // the content is in place; its dates are a nicety
    }
    // The renames reach the disk before anyone records that the files arrived.
    for (const std::string& folder : folders)
        ok = BaseFile::syncFolder(BaseString::stringWithCString(folder.c_str())) && ok;
    discard();
    return ok;
}

void StagedWriteBatch::discard()
{
    for (const Entry& entry : entries_) {
        (void)entry.file->discardStagedWrite();  // false only for a file already committed
        BaseObject::release(entry.file);
        BaseObject::release(entry.attributes);
    }
    entries_.clear();
}
