/*
 * Reads a package in two steps over one serializer: first the header, which gives the names, then
 * the array of files. During the second read the serializer calls back into folderForIncomingFile,
 * which checks an item's place, copies its bytes from source_ into a staged file and queues it in
 * batch_ and pending_. commitBatch puts the queued files in place when the batch is full and once
 * more after the read. source_ and batch_ are set only around that second read, and writeFailed_
 * carries a failure from the callbacks back to install, which then decides whether the package
 * file may be deleted.
 */
#include "pelindor/store/PackageUnpacker.h"

#include "pelindor/store/PackagePath.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/StagedWriteBatch.h"
#include "qlx/serializer/BaseSerializer.h"

PackageUnpacker::~PackageUnpacker()
{
    // Only the three names are owned here. source_ and batch_ are cleared before install returns,
    // and the strings in pending_ are released by commitBatch.
    release(mainPackage_);
    release(subPackage_);
    release(nameOverride_);
}

void PackageUnpacker::setNameOverride(BaseString* name)
{
    // Takes effect at the next install; null goes back to the names in the header.
    setRetained(nameOverride_, name);
}

void PackageUnpacker::install(BaseString* packagePath)
{
    BaseAutoreleasePool pool;
    BaseFile* package = BaseFile::openFile(packagePath, BaseFileModeRead);
    if (!package)
        return;
    // Cleared before the header is read, so that a package without usable names does not leave
    // those of an earlier install behind.
    setRetained(mainPackage_, static_cast<BaseString*>(nullptr));
    setRetained(subPackage_, static_cast<BaseString*>(nullptr));

    BaseRef<BaseSerializer> serializer = adoptRef(new BaseSerializer(package, this));
    // Offsets from the start of the file: the copies read them from a second
    // stream over the same file.
    serializer->setPackageIndexMode(1);
    auto* header = serializer->readObject();
    BaseString* main = nullptr;
    BaseString* sub = nullptr;
    if (hasClassName(header, "BaseDictionary")) {
        main = static_cast<BaseDictionary*>(header)->stringForCStringKey("main_package", nullptr);
        sub = static_cast<BaseDictionary*>(header)->stringForCStringKey("sub_package", nullptr);
    }
    if (!main || !sub) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea,
                                  "Package %s names no main and sub package; nothing installed",
                                  packagePath->cString());
        return;
    }
    if (nameOverride_) {
        // The header's main name must go into the sub name before it is replaced: main "A", sub
        // "B" and override "C" give main "C" and sub "A - B".
        sub = BaseString::stringWithFormat("%s - %s", main->cString(), sub->cString());
        main = nameOverride_;
    }
    // Retained before beginUnpacking, so that the subclass hooks can already ask for both names.
    setRetained(mainPackage_, main);
    setRetained(subPackage_, sub);
    // A refusal returns before the files are read, so endUnpacking is not called and the package
    // file stays.
    if (!beginUnpacking())
        return;

    source_ = BaseFile::openFile(packagePath, BaseFileModeRead);
    // Reset for each install; a failure left from an earlier one would keep this package from
    // being deleted.
    writeFailed_ = false;
    StagedWriteBatch batch;
    batch_ = &batch;
    BaseObject* files = source_ ? serializer->readObject() : nullptr;
    // What was read whole goes in place, even from a package cut short.
    commitBatch();
    // The batch is a local of this call, so the pointer must not outlive it.
    batch_ = nullptr;
    source_ = nullptr;
    endUnpacking();

    if (!hasClassName(files, "BaseArray")) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea,
                                  "Package %s ends before its last file; it stays for another attempt",
                                  packagePath->cString());
        return;
    }
    // Items refused for their names or for a link do not set writeFailed_, so a package holding
    // some is still deleted once the rest is in place.
    if (writeFailed_) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea,
                                  "Package %s was not installed whole; it stays for another attempt",
                                  packagePath->cString());
        return;
    }
    (void)package->closeFile();  // read only: nothing of it can be lost
    if (!keepPackageFile_ && !BaseFile::removeItemAtPath(packagePath, 0))
        Diagnostics::reportFormat(Diagnostics::Level::warning, kArea, "Installed package %s cannot be deleted",
                                  packagePath->cString());
}

BaseString* PackageUnpacker::folderForIncomingFile(BaseDictionary* attributes)
{
    auto* skipped = new (0) BaseString();
    // A file item inside the header comes before the names that place it.
    if (!source_)
        return skipped;
    BaseObject* context = attributes->objectForKey(&kFileAttributeContext);
    BaseObject* name = attributes->objectForKey(&kFileAttributeName);
    BaseString* relative = nullptr;
    // The attributes come from the package and may be of another class, so both are checked before
    // the casts. A missing folder is allowed, a missing name is not.
    if (hasClassName(name, "BaseString") && (!context || hasClassName(context, "BaseString")))
        relative = PackagePath::relativeFilePath(static_cast<BaseString*>(context), static_cast<BaseString*>(name));
    if (!relative) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea,
                                  "Package file \"%s\" in \"%s\" would lie outside the package's folder; skipped",
                                  hasClassName(name, "BaseString") ? static_cast<BaseString*>(name)->cString() : "",
                                  hasClassName(context, "BaseString") ? static_cast<BaseString*>(context)->cString()
                                                                       : "");
        return skipped;
    }
    BaseString* folder = folderForFile();
    // Only the folder part is checked, "a/b" for "a/b/c.txt". This has to come before copyItem,
    // which creates the missing folders along the path.
    if (!PackagePath::isFreeOfLinks(folder, relative->stringByDeletingLastPathComponent())) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea,
                                  "Package file \"%s\" would lie outside the package's folder through a link; skipped",
                                  relative->cString());
        return skipped;
    }
    // A missing offset or size becomes -1 and is handled below as a failed write; a size of 0 is a
    // valid empty file.
    const int64_t offset = attributes->longLongForKey(&kFileAttributePackageOffset, -1);
    const int64_t size = attributes->longLongForKey(&kFileAttributeSize, -1);
    BaseString* path = BaseString::stringWithFormat("%s/%s", folder->cString(), relative->cString());
    if (offset < 0 || size < 0 || !copyItem(offset, size, path)) {
        writeFailed_ = true;
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "Package file %s cannot be written; skipped",
                                  path->cString());
        return skipped;
    }
    // Added right after copyItem has put the file in the batch, so that both lists hold the same
    // files. The strings are retained until commitBatch releases them. The path returned below may
    // still be waiting for its batch to be put in place.
    pending_.emplace_back(retain(relative), retain(path));
    if (batch_->isFull())
        commitBatch();
    return path;
}

void PackageUnpacker::commitBatch()
{
    // The last call from install finds nothing to do when the final file has just filled a batch,
    // or when no file was copied.
    if (batch_->isEmpty())
        return;
    // A false answer does not mean that no file arrived. If one rename out of three fails, the
    // other two are still passed to didInstallFile, and the third sets writeFailed_.
    const bool committed = batch_->commit();
    for (const auto& entry : pending_) {
        // After a failed batch, a file whose rename failed is not a regular
        // file at its path (nothing is renamed when the flush failed).
        if (committed || BaseRef<BaseFile>::adopt(new BaseFile(entry.second, BaseFileModeAny))->isRegularFile()) {
            // Both strings are released after this call, so an override that keeps one must retain
            // it.
            didInstallFile(entry.first, entry.second);
        } else {
            writeFailed_ = true;
            Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "Package file %s cannot be put in place",
                                      entry.second->cString());
        }
        release(entry.first);
        release(entry.second);
    }
    pending_.clear();
}

bool PackageUnpacker::copyItem(int64_t offset, int64_t size, BaseString* path)
{
    // The folders of the path, missing parents included, have to exist before the staged write
    // begins.
    if (!BaseFile::createDirectoryAtPath(path->stringByDeletingLastPathComponent(), true))
        return false;
    BaseRef<BaseFile> target = adoptRef(new BaseFile(path, BaseFileModeAny));
    if (!target->beginStagedWrite(false))
        return false;
    if (!target->copyRange(source_, offset, size)) {
        (void)target->discardStagedWrite();
        return false;
    }
    // Reached only after a complete copy, so a broken one is discarded above and does not enter
    // the batch.
    batch_->add(target.get(), nullptr);
    return true;
}

void PackageUnpacker::serializerProgress(int64_t, int64_t, int64_t) {}

bool PackageUnpacker::beginUnpacking()
{
    return true;
}

void PackageUnpacker::endUnpacking() {}

void PackageUnpacker::didInstallFile(BaseString*, BaseString*) {}
