#include "qlx/files/DirectoryStructureEnumerator.h"

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"

DirectoryStructureEnumerator::DirectoryStructureEnumerator(const BaseString* root, int flags)
    : stack_(new BaseArray()), ignored_(new BaseDictionary()), flags_(flags)
{
    BaseAutoreleasePool pool;
    if (flags & DirectoryIgnoreDotEntries) {
        addIgnoredName(BaseString::fromLiteral("."));
        addIgnoredName(BaseString::fromLiteral(".."));
    }
    // The root is the caller's choice, so a link given as the root is followed.
    BaseRef<BaseFile> folder = adoptRef(new BaseFile(root, BaseFileModeExisting));
    if (folder->isDirectory()) {
        stack_->addObject(folder->path_);
        listTop();
    }
}

DirectoryStructureEnumerator::~DirectoryStructureEnumerator()
{
    release(stack_);
    release(entries_);
    release(ignored_);
}

void DirectoryStructureEnumerator::addIgnoredName(BaseString* name)
{
    if (name)
        ignored_->setObjectForKey(name, BaseFile::normalizePathNFC(name));
}

void DirectoryStructureEnumerator::listTop()
{
    auto* top = static_cast<BaseString*>(stack_->lastObject());
    // The root may be a link; the folders below it are opened without following one.
    setRetained(entries_, BaseFile::entryNames(top, flags_ & DirectorySkipHidden, stack_->count() == 1));
    index_ = 0;
}

bool DirectoryStructureEnumerator::accepts(BaseFile* entry) const
{
    if (ignored_->objectForKey(entry->name()))
        return false;
    if (entry->isDirectory())
        return !(flags_ & DirectorySkipFolders);
    if (entry->isRegularFile())
        return !(flags_ & DirectorySkipRegularFiles);
    return !(flags_ & DirectorySkipSpecial);
}

BaseFile* DirectoryStructureEnumerator::nextPath()
{
    BaseFile* accepted = nullptr;
    while (!accepted && stack_->count()) {
        // Skipped entries go with this pool; the accepted one outlives it.
        BaseAutoreleasePool pool;
        if (index_ >= entries_->count()) {
            // The top folder is done: go on in its parent after its entry,
            // or from the parent's first entry when the name is gone.
            BaseRef<BaseString> finished = retainRef(static_cast<BaseString*>(stack_->lastObject()));
            stack_->removeLastObject();
            if (!stack_->count())
                break;
            listTop();
            int found = entries_->indexOfObject(finished->lastPathComponent(1));
            index_ = found >= 0 ? static_cast<uint32_t>(found) + 1 : 0;
            continue;
        }
        BaseString* entryPath = BaseFile::childPath(static_cast<BaseString*>(stack_->lastObject()),
                                                    static_cast<BaseString*>(entries_->objectAtIndex(index_)));
        auto* entry = new (0) BaseFile(entryPath, BaseFileModeExisting, false);
        if (entry->isDirectory() && !entry->isDotEntry()) {
            stack_->addObject(entry->path_);
            listTop();
        } else {
            ++index_;
        }
        if (accepts(entry))
            accepted = retain(entry);
    }
    return accepted ? autorelease(accepted) : nullptr;
}
