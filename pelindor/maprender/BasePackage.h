// BasePackage, a map package file (".hpk") read in place: its header
// dictionary, an index from stored-file paths to byte ranges, and single
// stored files (tiles, masks, credits) read on demand. The package is never
// unpacked.
//
// The file is one stream of the binary object format: a header dictionary,
// then an array of file items (attributes, then exactly "fa_size" bytes). A
// stored file's path is its "fa_ctx", one "/" (none when the context already
// ends in one), then its "fa_name"; its offset ("fo_pk") counts from the data
// start, the first byte after the header.
//
// Where the index comes from ("package_index_mode" in the header):
//     1 with "package_bin_index_size"  the binary index block at the end of
//                                      the file (BasePackageIndex)
//     1 with "package_index_file"      an SQLite index carried in the header,
//                                      extracted into a private temporary folder
//     2                                the SQLite side file beside the package:
//                                      its name without extension, then ".pidx"
//     anything else, or a fall-back    a scan of the file items, which builds a
//                                      temporary SQLite index and a binary one
// Every temporary file the container makes is removed when it is destroyed.
// Paths reach SQLite only as bound values, never as statement text.
//
// No lock of its own: its users serialise the calls (the map manager's sources
// lock, or the one thread that uses it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qlx/core/BaseObject.h"
#include "qlx/serializer/BaseSerializerDelegate.h"

class BaseBuffer;
class BaseDictionary;
class BaseFile;
class BasePackageIndex;
class BaseSerializer;
class BaseString;
class SQLWrapper;

class BasePackage : public BaseObject, public BaseSerializerDelegate {
public:
    // Opens the package at the path, reads its header and sets up its index;
    // isOpen tells whether that worked.
    explicit BasePackage(BaseString* path);
    // Releases everything and removes the temporary index files it made.
    ~BasePackage() override;

    BasePackage(const BasePackage&) = delete;
    BasePackage& operator=(const BasePackage&) = delete;

    // True while the file stream exists.
    bool isOpen() const { return file_ != nullptr; }
    BaseString* path() const { return path_; }
    // The header dictionary (borrowed); null when reading it failed.
    BaseDictionary* header() const { return header_; }
    // The MD5 of the index as 32 lower-case hexadecimal digits: of the binary
    // index block in mode 1 with a binary index, of the extracted index
    // database in mode 1 with a carried one; null otherwise.
    BaseString* indexDigest() const { return indexDigest_; }
    // The SQLite index in use (side file, extracted or scanned); null when none.
    BaseString* indexDatabasePath() const { return indexDatabasePath_; }
    // "package_index_mode" of the header, 0 when absent.
    int indexMode() const { return indexMode_; }
    // The binary index (borrowed), when there is one.
    BasePackageIndex* binaryIndex() const { return binaryIndex_; }
    // Position of the first byte after the header.
    int64_t dataStart() const { return dataStart_; }

    // Releases the index database connection and the file stream; header,
    // index database path and binary index stay. Always true.
    bool close();
    // True when the file stream exists afterwards: a closed container opens
    // the package file again, read-only, and its index database read-only;
    // when the database does not open, the file is dropped again.
    [[nodiscard]] bool reopen();

    // The stored file's bytes in a new pool-owned buffer, or null when the
    // index does not hold the path or the bytes cannot be read whole.
    BaseBuffer* findPackageFile(BaseString* path);
    // `size` bytes from data start + offset, in a new pool-owned buffer with a
    // terminating zero byte after them (a stored text reads as a C string).
    // Null while closed, when the range does not lie inside the file, or when
    // fewer bytes than asked can be read: never zero-filled bytes.
    BaseBuffer* readRange(int64_t offset, int64_t size);
    // The serializer's file-item operation while scanning: records the item
    // (path, "fo_pk", "fa_size") in both indexes. Answers the empty text.
    BaseString* indexFileItem(BaseDictionary* attributes);

    // ---- serializer delegate ----------------------------------------------------
    BaseString* folderForIncomingFile(BaseDictionary* attributes) override;
    void serializerProgress(int64_t files, int64_t filesAgain, int64_t bytes) override;

    const char* className() const override;

private:
    struct ScannedEntry {
        std::string path;
        int64_t offset;
        int64_t size;
    };

    // The steps of opening; each answers whether the index is set up.
    [[nodiscard]] bool readHeader();
    [[nodiscard]] bool openBinaryIndex();
    [[nodiscard]] bool openCarriedIndex();
    [[nodiscard]] bool openSideIndex();
    // Scans the file items into a temporary SQLite index and a binary index.
    [[nodiscard]] bool buildIndex();
    [[nodiscard]] bool writeScannedBinaryIndex();
    // Opens the database at indexDatabasePath_ read-only (read-write for the
    // scan's own); false when it does not open.
    [[nodiscard]] bool openIndexDatabase(bool writable);
    void dropIndexDatabase();
    void dropStream();
    void removeTemporaryFiles();

    BaseString* path_ = nullptr;
    BaseFile* file_ = nullptr;
    BaseDictionary* header_ = nullptr;
    BaseString* indexDatabasePath_ = nullptr;
    BaseString* indexDigest_ = nullptr;
    SQLWrapper* indexDatabase_ = nullptr;
    int indexMode_ = 0;
    int64_t dataStart_ = 0;
    BasePackageIndex* binaryIndex_ = nullptr;
    // The binary index reads the package stream itself (mode 1), so it follows
    // the stream through close and reopen.
    bool binaryIndexInPackage_ = false;
    // What the container made and removes at its end: the scanned database,
    // and the private folder a carried index is extracted into.
    BaseString* scannedDatabasePath_ = nullptr;
    BaseString* extractionFolder_ = nullptr;
    // Entries gathered while a scan runs.
    std::vector<ScannedEntry> scanned_;
    bool scanning_ = false;
};
