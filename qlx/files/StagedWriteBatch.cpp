#include "qlx/files/StagedWriteBatch.h"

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
    file->startStagedWriteback();
}

bool StagedWriteBatch::commit()
{
    BaseAutoreleasePool pool;
    // Every file's bytes are on disk before any rename.
    std::set<std::string> folders;
    for (const Entry& entry : entries_) {
        if (!entry.file->syncStagedData()) {
            discard();
            return false;
        }
        folders.insert(entry.file->path()->stringByDeletingLastPathComponent()->cString());
    }
    bool ok = true;
    for (const Entry& entry : entries_) {
        if (!entry.file->commitSyncedStagedWrite()) {
            ok = false;
            continue;
        }
        (void)entry.file->setDates(entry.attributes);  // the content is in place; its dates are a nicety
    }
    // The renames reach the disk before anyone records that the files
    // arrived, and so do the folders made for them: which of the folders
    // above are new is not known here, and flushing one that holds nothing
    // new costs only a look.
    std::set<std::string> above;
    for (const std::string& folder : folders) {
        ok = BaseFile::syncFolder(BaseString::stringWithCString(folder.c_str())) && ok;
        for (std::size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0;
             slash = folder.rfind('/', slash - 1))
            above.insert(folder.substr(0, slash));
    }
    for (const std::string& folder : above)
        if (!folders.count(folder))
            (void)BaseFile::syncFolder(BaseString::stringWithCString(folder.c_str()));  // fails no file of the batch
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
