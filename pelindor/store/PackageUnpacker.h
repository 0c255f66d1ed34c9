// PackageUnpacker, what the installed map and chart packages share: a package
// file (a header dictionary with "main_package" and "sub_package", then an
// array whose file items are the package's files) unpacked into a folder.
//
// The serializer reads the package in package-index mode: it hands each file
// item's attributes, with the offset of its bytes ("fo_pk"), to this
// delegate, which copies the bytes itself (in the kernel where it can). So an
// item whose "fa_ctx" or "fa_name" would lead out of the folder, by its names
// or through a folder link already lying there, is skipped, and reported,
// while the rest of the package installs. Each file is written
// through a staged write, so a broken copy leaves whatever lay at its path
// before; the staged files are put in place in batches, one flush of each
// folder per batch rather than one per file, and a file counts as installed
// once its batch is in place.
//
// One object serves one operation on one thread.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qlx/core/BaseObject.h"
#include "qlx/serializer/BaseSerializerDelegate.h"

class BaseDictionary;
class BaseFile;
class BaseString;
class StagedWriteBatch;

class PackageUnpacker : public BaseObject, public BaseSerializerDelegate {
public:
    ~PackageUnpacker() override;

    PackageUnpacker(const PackageUnpacker&) = delete;
    PackageUnpacker& operator=(const PackageUnpacker&) = delete;

    // Unpacks the package file. Nothing happens when it does not exist or
    // its header lacks either name. After a complete read the package file
    // is deleted unless it is to be kept; a package read only in part, or
    // one of whose files could not be written, stays where it is for another
    // attempt, and the files written from it stay too.
    void install(BaseString* packagePath);
    // The names read by the last install (the main one after the name
    // override); null before.
    BaseString* mainPackage() const { return mainPackage_; }
    BaseString* subPackage() const { return subPackage_; }

    // Copies one file item (package-index mode hands every item here) and
    // answers the path written, or the empty string for an item skipped.
    BaseString* folderForIncomingFile(BaseDictionary* attributes) override;
    void serializerProgress(int64_t files, int64_t filesAgain, int64_t bytes) override;

protected:
    PackageUnpacker() = default;

    // The folder that an item's "fa_ctx" and "fa_name" are joined to.
    virtual BaseString* folderForFile() = 0;
    // Before the files are read: false stops the install (nothing written,
    // the package stays). The base accepts.
    [[nodiscard]] virtual bool beginUnpacking();
    // After the files were read, whether or not the read ended well.
    virtual void endUnpacking();
    // After a file was written at `path`; `relativePath` is its normalised
    // "fa_ctx" + "/" + "fa_name".
    virtual void didInstallFile(BaseString* relativePath, BaseString* path);

    void setKeepsPackageFile(bool keep) { keepPackageFile_ = keep; }
    void setNameOverride(BaseString* name);
    BaseString* nameOverride() const { return nameOverride_; }

    // The area of this folder's reports.
    static constexpr const char* kArea = "pelindor.store";

private:
    // The item's bytes copied from the package into a staged write of the
    // path, added to the batch; false, the path as it was, on a failure.
    [[nodiscard]] bool copyItem(int64_t offset, int64_t size, BaseString* path);
    // Puts the batch's files in place, then tells didInstallFile of each one
    // that is; one that is not counts as a file that could not be written.
    void commitBatch();

    BaseString* mainPackage_ = nullptr;
    BaseString* subPackage_ = nullptr;
    BaseString* nameOverride_ = nullptr;
    bool keepPackageFile_ = false;
    // The package opened a second time, for the copies, while install runs.
    BaseFile* source_ = nullptr;
    // A file of the package that may be written on another attempt was not.
    bool writeFailed_ = false;
    // While install runs: the staged files not yet in place, and their
    // relative and full paths (retained).
    StagedWriteBatch* batch_ = nullptr;
    std::vector<std::pair<BaseString*, BaseString*>> pending_;
};
