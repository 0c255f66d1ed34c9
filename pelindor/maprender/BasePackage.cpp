/*
 * Opens a package file and reads single files out of it by path. The constructor reads the header
 * dictionary, then finds an index: a binary block at the end of the file, a database carried in
 * the header, a side file, or, when none of these opens, a scan of the whole package.
 * findPackageFile turns a path into an offset and a size through that index, and readRange fetches
 * the bytes. Offsets count from dataStart_, the first byte after the header. close and reopen drop
 * and restore the open handles but keep the header and index details.
 */
#include "pelindor/maprender/BasePackage.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>

#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/BaseFileDigest.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/package/BaseIndexRecord.h"
#include "qlx/package/BasePackageIndex.h"
#include "qlx/package/PackageIndexDatabase.h"
#include "qlx/serializer/BaseSerializer.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

constexpr std::string_view kLogArea = "pelindor.maprender";

// The column order is tied to findPackageFile: fo_pk is received as the offset and fa_size as the
// size.
constexpr const char* kSelectEntry = "SELECT fo_pk,fa_size FROM files WHERE filepath=? LIMIT 1;";

// SQLite's open flags.
constexpr int32_t kReadOnly = 0x1;
// Without SQLite's create flag a missing file is not made, so buildIndex needs its temporary file
// to exist before it opens the database.
constexpr int32_t kReadWrite = 0x2;

void report(Diagnostics::Level level, const char* what, const BaseString* path)
{
    Diagnostics::reportFormat(level, kLogArea, "%s: %s", what, path ? path->cString() : "(no path)");
}

}  // namespace

// Failure is not reported to the caller directly: the stream is dropped, file_ becomes null, and
// findPackageFile then answers null for every path.
BasePackage::BasePackage(BaseString* path) : path_(retain(path))
{
    BaseAutoreleasePool pool;
    if (!path_)
        return;
    file_ = new BaseFile(path_, BaseFileModeRead);
    if (!file_->isValid()) {
        dropStream();
        return;
    }
    if (!readHeader()) {
        report(Diagnostics::Level::warning, "Package does not begin with a header dictionary", path_);
        dropStream();
        return;
    }
    indexMode_ = header_->intForCStringKey("package_index_mode", 0);
    bool indexed = false;
    // The presence of the size key decides between the two forms of mode 1. If the binary block
    // cannot be used, the carried database is not tried; the package is scanned.
    if (indexMode_ == 1 && header_->objectForCStringKey("package_bin_index_size"))
        indexed = openBinaryIndex();
    else if (indexMode_ == 1)
        indexed = openCarriedIndex();
    else if (indexMode_ == 2)
        indexed = openSideIndex();
    if (!indexed && !buildIndex()) {
        report(Diagnostics::Level::warning, "Package cannot be scanned", path_);
        dropStream();
    }
}

BasePackage::~BasePackage()
{
    // The order matters: the database is closed before its files are deleted, and the two
    // temporary paths are released only after removeTemporaryFiles has used them.
    dropIndexDatabase();
    dropStream();
    release(binaryIndex_);
    release(header_);
    release(indexDigest_);
    release(indexDatabasePath_);
    removeTemporaryFiles();
    release(scannedDatabasePath_);
    release(extractionFolder_);
    release(path_);
}

bool BasePackage::readHeader()
{
    // Package-index mode without delegate: a file item in the header is
    // skipped, never written out.
    BaseRef<BaseSerializer> reader = adoptRef(new BaseSerializer(file_, nullptr));
    reader->setPackageIndexMode(1);
    BaseObject* header = reader->readObject();
    if (!hasClassName(header, "BaseDictionary"))
        return false;
    setRetained(header_, static_cast<BaseDictionary*>(header));
    // The base for every offset in the index, so it must be taken right after the header is read
    // and before anything else moves the stream.
    dataStart_ = file_->tell();
    return dataStart_ > 0;
}

// The block is the tail of the file. With a file of 10000 bytes, a header ending at 200 and a
// block of 1000, the stream is put at 9000, and a block of 9800 or more is refused. A missing size
// reads as -1 and fails the lower bound.
bool BasePackage::openBinaryIndex()
{
    const long long blockSize = header_->longLongForCStringKey("package_bin_index_size", -1);
    const int64_t fileSize = file_->size();
    // A block as large as the file (or larger) leaves no room for the rest:
    // the package is scanned instead.
    if (blockSize < int64_t(BasePackageIndex::kCountLength) || blockSize >= fileSize - dataStart_ ||
        !file_->seek(fileSize - blockSize)) {
        report(Diagnostics::Level::warning, "Package binary index size does not fit the file", path_);
        return false;
    }
    binaryIndex_ = new BasePackageIndex(file_);
    // Marks that the index reads through file_, so dropStream must detach it and reopen must give
    // it the new stream.
    binaryIndexInPackage_ = true;
    if (!binaryIndex_->isValid())
        report(Diagnostics::Level::warning, "Package binary index runs past the file", path_);
    setRetained(indexDigest_, binaryIndex_->checksum());
    // A block that does not fit answers no lookups, but it is the index the
    // package names: a scan would hide the damage.
    return true;
}

bool BasePackage::openCarriedIndex()
{
    // The index database arrives under its own name: a folder of this
    // container's own keeps two packages from sharing (or deleting) it.
    std::string pattern(BaseFile::temporaryDirectory()->view());
    // mkdtemp needs the six X characters at the very end and replaces them in place, so afterwards
    // the string holds the real folder name.
    pattern += "/BasePackageXXXXXX";
    if (!::mkdtemp(pattern.data())) {
        report(Diagnostics::Level::error, "Cannot make a folder for a carried index", path_);
        return false;
    }
    // Kept before anything can fail, so the destructor removes the folder even when one of the
    // steps below gives up.
    extractionFolder_ = new BaseString(pattern.c_str());
    // readHeader skipped the file item, so the header is read a second time from the start, now
    // with a folder to receive it.
    if (!file_->seek(0))
        return false;
    BaseRef<BaseSerializer> reader = adoptRef(new BaseSerializer(file_, nullptr));
    reader->setReceiveFolder(extractionFolder_);
    BaseObject* header = reader->readObject();
    if (!hasClassName(header, "BaseDictionary"))
        return false;
    BaseObject* carried = static_cast<BaseDictionary*>(header)->objectForCStringKey("package_index_file");
    if (!hasClassName(carried, "BaseFile") || !static_cast<BaseFile*>(carried)->isRegularFile())
        return false;
    // The second reading replaces the first, because only its dictionary holds the extracted index
    // file.
    setRetained(header_, static_cast<BaseDictionary*>(header));
    dataStart_ = file_->tell();
    auto* database = static_cast<BaseFile*>(carried);
    setRetained(indexDatabasePath_, database->path());
    setRetained(indexDigest_, BaseFileDigest::md5OfFile(database));
    if (openIndexDatabase(false))
        return true;
    // Forgets the unusable database, so that neither its digest nor its path outlives the failed
    // attempt.
    setRetained(indexDigest_, static_cast<BaseString*>(nullptr));
    setRetained(indexDatabasePath_, static_cast<BaseString*>(nullptr));
    return false;
}

// Looks beside the package: maps/alps.pkg would give maps/alps.pidx. The side file is not ours, so
// its path never goes into scannedDatabasePath_ and the destructor leaves it alone.
bool BasePackage::openSideIndex()
{
    BaseString* side = BaseString::stringWithFormat("%S.pidx", path_->stringByDeletingPathExtension());
    if (!BaseFile(side, BaseFileModeExisting).isRegularFile())
        return false;
    setRetained(indexDatabasePath_, side);
    if (openIndexDatabase(false))
        return true;
    report(Diagnostics::Level::warning, "Package index side file does not open", side);
    setRetained(indexDatabasePath_, static_cast<BaseString*>(nullptr));
    return false;
}

bool BasePackage::openIndexDatabase(bool writable)
{
    dropIndexDatabase();
    // The wrapper's own options and SQLite's open flags share this one integer.
    const int32_t flags = SQLWrapper::kOpenAtConstruction | SQLWrapper::kStatementCache |
                          (writable ? kReadWrite : kReadOnly);
    indexDatabase_ = new SQLWrapper(indexDatabasePath_, flags, nullptr);
    if (indexDatabase_->handle())
        return true;
    dropIndexDatabase();
    return false;
}

void BasePackage::dropIndexDatabase()
{
    // Closes explicitly, so the connection ends here and does not wait for the last reference to
    // go.
    if (indexDatabase_)
        indexDatabase_->close();
    release(indexDatabase_);
    indexDatabase_ = nullptr;
}

// Detaches an index that reads from the package before closing the stream, so it is not left with
// a closed one. A null file_ is the mark of a closed package that the other methods test. The
// index of a scan has its own stream and keeps it.
void BasePackage::dropStream()
{
    if (binaryIndexInPackage_ && binaryIndex_)
        binaryIndex_->setStream(nullptr);
    if (file_)
        (void)file_->closeFile();  // read-only: nothing to lose
    release(file_);
    file_ = nullptr;
}

// Scans the package from dataStart_. The reader calls back into indexFileItem for each file item,
// which fills both the temporary database and scanned_; the list then becomes the binary index
// that lookups use. A false result makes the constructor drop the stream.
bool BasePackage::buildIndex()
{
    if (!file_)
        return false;
    // A fall-back from a broken binary index starts afresh.
    release(binaryIndex_);
    binaryIndex_ = nullptr;
    binaryIndexInPackage_ = false;
    setRetained(indexDigest_, static_cast<BaseString*>(nullptr));
    dropIndexDatabase();

    BaseFile* database = BaseFile::newTemporaryFile();
    if (!database)
        return false;
    // Recorded separately from indexDatabasePath_, so that only a database made by this scan is
    // deleted in the end.
    setRetained(scannedDatabasePath_, database->path());
    setRetained(indexDatabasePath_, database->path());
    release(database);
    if (!openIndexDatabase(true) || !indexDatabase_->exec(PackageIndexDatabase::kSchema, nullptr))
        return false;

    BaseRef<BaseSerializer> reader = adoptRef(new BaseSerializer(file_, this));
    if (!file_->seek(dataStart_))
        return false;
    // Offsets count from here, the first byte after the header.
    reader->setPackageIndexMode(1);
    scanned_.clear();
    scanning_ = true;
    // One transaction around the scan spares SQLite a commit for each entry. COMMIT runs only if
    // the reader delivered an array.
    const bool began = indexDatabase_->exec("BEGIN;", nullptr);
    BaseObject* files = reader->readObject();
    scanning_ = false;
    if (!began || !hasClassName(files, "BaseArray") || !indexDatabase_->exec("COMMIT;", nullptr)) {
        scanned_.clear();
        return false;
    }
    const bool written = writeScannedBinaryIndex();
    scanned_.clear();
    // The scan's database is opened read-only from now on, as on reopen.
    return written && openIndexDatabase(false);
}

bool BasePackage::writeScannedBinaryIndex()
{
    // Lookups search the block by its key bytes, so it is written in their order.
    std::stable_sort(scanned_.begin(), scanned_.end(),
                     [](const ScannedEntry& a, const ScannedEntry& b) { return a.path < b.path; });
    // The sort above compares bytes, so "B" comes before "a", and it is stable, so entries with
    // the same path stay in the order they were scanned.
    binaryIndex_ = new BasePackageIndex();
    for (const ScannedEntry& entry : scanned_) {
        // A pool for each pass keeps the temporary strings of a large package from piling up until
        // the loop ends.
        BaseAutoreleasePool pool;
        binaryIndex_->addRecord(new (0) BaseString(entry.path.data(), int(entry.path.size())), entry.offset,
                                entry.size);
    }
    BaseRef<BaseFile> block = adoptRef(BaseFile::newTemporaryFile());
    if (!block)
        return false;
    // The open stream outlives its name: nothing is left behind, even by a crash.
    const bool written = block->open(false) && binaryIndex_->writeTo(block, true) && block->seek(0);
    (void)BaseFile::removeItemAtPath(block->path(), 0);
    if (!written)
        return false;
    // From here the index reads the block just written, which was rewound to its start.
    binaryIndex_->setStream(block);
    return true;
}

// Records one scanned file and answers an empty string in every case. The -1 defaults make a
// missing offset or size fail the check below, so such an item is left out of the index.
BaseString* BasePackage::indexFileItem(BaseDictionary* attributes)
{
    auto* empty = new (0) BaseString();
    if (!scanning_ || !attributes)
        return empty;
    BaseString* path = PackageIndexDatabase::storedPath(attributes);
    const long long offset = attributes->longLongForKey(&kFileAttributePackageOffset, -1);
    const long long size = attributes->longLongForKey(&kFileAttributeSize, -1);
    if (!path || offset < 0 || size < 0)
        return empty;
    scanned_.push_back({std::string(path->view()), offset, size});
    // A failed insert is only logged: lookups after a scan go through the binary index, which is
    // built from scanned_.
    if (!PackageIndexDatabase::addEntry(indexDatabase_, path->cString(), offset, size))
        report(Diagnostics::Level::warning, "Package index entry not added", path_);
    return empty;
}

// The reader asks for a folder whenever it meets a file item, and the scan uses that question to
// learn about the item.
BaseString* BasePackage::folderForIncomingFile(BaseDictionary* attributes)
{
    return indexFileItem(attributes);
}

void BasePackage::serializerProgress(int64_t, int64_t, int64_t) {}

bool BasePackage::close()
{
    dropIndexDatabase();
    dropStream();
    return true;
}

// Does not read the header again: dataStart_ and the index are kept from construction, so the file
// must still have the same contents. If the index database fails to open, the stream is dropped
// too, leaving the package closed.
bool BasePackage::reopen()
{
    if (file_)
        return true;
    if (!path_)
        return false;
    file_ = new BaseFile(path_, BaseFileModeRead);
    if (!file_->isValid()) {
        dropStream();
        return false;
    }
    if (binaryIndexInPackage_ && binaryIndex_)
        binaryIndex_->setStream(file_);
    if (indexDatabasePath_ && !openIndexDatabase(false)) {
        dropStream();
        return false;
    }
    return true;
}

BaseBuffer* BasePackage::findPackageFile(BaseString* path)
{
    if (!path || !file_)
        return nullptr;
    int64_t offset = 0;
    int64_t size = 0;
    // The binary index has the last word: a path it lacks is reported as missing without asking
    // the database.
    if (binaryIndex_) {
        BaseIndexRecord* record = binaryIndex_->recordForKey(path);
        if (!record)
            return nullptr;
        offset = record->offset();
        size = record->size();
    } else {
        SQLTypedArgument arguments[] = {SQLTypedArgument::cString(path->cString()), SQLTypedArgument::into(&offset),
                                        SQLTypedArgument::into(&size)};
        if (!indexDatabase_ || !indexDatabase_->query(kSelectEntry, "T:LL", arguments, 3))
            return nullptr;
    }
    return readRange(offset, size);
}

BaseBuffer* BasePackage::readRange(int64_t offset, int64_t size)
{
    if (!file_)
        return nullptr;
    // The range is checked against the file before anything is allocated for it.
    const int64_t available = file_->size() - dataStart_;
    // Subtracting instead of adding offset and size avoids overflow. With 800 bytes available and
    // an offset of 700, a size of 100 passes and 101 fails. The UINT32_MAX bound keeps the casts
    // below from cutting the size.
    if (offset < 0 || size < 0 || offset > available || size > available - offset || size >= int64_t(UINT32_MAX) ||
        !file_->seek(dataStart_ + offset))
        return nullptr;
    auto* buffer = new (0) BaseBuffer(static_cast<uint32_t>(size));
    if (!buffer->bytes() || !buffer->setLength(static_cast<uint32_t>(size)) ||
        !file_->readFully(buffer->bytes(), static_cast<uint32_t>(size)))
        return nullptr;
    return buffer;
}

void BasePackage::removeTemporaryFiles()
{
    if (scannedDatabasePath_) {
        BaseAutoreleasePool pool;
        // SQLite's side files of the database go with it.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            BaseString* file = BaseString::stringWithFormat("%S%s", scannedDatabasePath_, suffix);
            if (BaseFile::existsAtPath(file))
                (void)BaseFile::removeItemAtPath(file, 0);
        }
    }
    // Removed with its contents, since the carried database was received into it.
    if (extractionFolder_)
        (void)BaseFile::removeItemAtPath(extractionFolder_, BaseFileRemoveRecursive);
}

const char* BasePackage::className() const
{
    return "BasePackage";
}
