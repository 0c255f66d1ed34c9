// HpkWriter writes a package file (".hpk", and the ".epk"/".3pk" wrappers of
// terrain files): a header dictionary, then the stored files as file items of
// the binary object format, with the index the chosen mode asks for:
//     none      no "package_index_mode": readers scan the file items
//     binary    mode 1, the binary index block at the end of the file, its
//               size in "package_bin_index_size"
//     carried   mode 1, the SQLite index carried in the header as the file
//               item "package_index_file"
//     sideFile  mode 2, the SQLite index beside the package: the package name
//               without its extension, then ".pidx"
// A stored path is a folder and a name: "/8/46/4_8.2500_46.7500.png" is the
// name "4_8.2500_46.7500.png" in the context "/8/46", "/credit.txt" the name
// "credit.txt" without context.
//
// The package (and the side file) is written to a temporary file beside the
// target and renamed into place, so a failed write keeps what was there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qlx/core/BaseRef.h"

class BaseDictionary;

class HpkWriter {
public:
    enum class IndexMode { none, binary, carried, sideFile };

    HpkWriter();
    ~HpkWriter();

    HpkWriter(const HpkWriter&) = delete;
    HpkWriter& operator=(const HpkWriter&) = delete;

    // The header to fill (coverage box, levels, names...). The writer adds
    // the index keys of the mode itself.
    BaseDictionary* header() const { return header_.get(); }
    // Adds a stored file. False, nothing added, for a path that is not a
    // folder and a plain name ("/name" or "folder/name", no empty, "." or
    // ".." name, no "//" before the name).
    [[nodiscard]] bool addFile(const std::string& path, const std::string& bytes);
    // Writes the package, and its side file in mode sideFile. False with
    // `error` set when anything fails.
    [[nodiscard]] bool write(const std::string& packagePath, IndexMode mode);
    const std::string& error() const { return error_; }

    // Where a sideFile package keeps its index: the package path without its
    // extension, then ".pidx".
    static std::string sideFilePath(const std::string& packagePath);

    struct IndexEntry {
        std::string path;
        int64_t offset;
        int64_t size;
    };

private:
    struct StoredFile {
        std::string context;
        std::string name;
        std::string bytes;
    };

    // The file items written as one array into `entriesPath`, then scanned
    // for the offsets their contents will have after the header.
    [[nodiscard]] bool writeEntries(const std::string& folder, const std::string& entriesPath,
                                    std::vector<IndexEntry>& index);
    [[nodiscard]] bool writeIndexDatabase(const std::string& path, const std::vector<IndexEntry>& index);
    [[nodiscard]] bool writePackage(const std::string& packagePath, BaseDictionary* header,
                                    const std::string& entriesPath, const std::vector<IndexEntry>* binaryIndex);
    [[nodiscard]] bool fail(const std::string& message);

    BaseRef<BaseDictionary> header_;
    std::vector<StoredFile> files_;
    std::string error_;
};
