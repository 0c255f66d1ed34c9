#include "tools/map_package/HpkWriter.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/files/BaseFile.h"
#include "qlx/package/BasePackageIndex.h"
#include "qlx/package/PackageIndexDatabase.h"
#include "qlx/serializer/BaseSerializer.h"
#include "qlx/serializer/BaseSerializerDelegate.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

constexpr const char* kCarriedIndexName = "package_index.db";

// Hears the offsets of the file items while the written entries are scanned.
class EntryCollector : public BaseSerializerDelegate {
public:
    explicit EntryCollector(std::vector<HpkWriter::IndexEntry>& entries) : entries_(entries) {}

    BaseString* folderForIncomingFile(BaseDictionary* attributes) override
    {
        BaseString* path = PackageIndexDatabase::storedPath(attributes);
        if (path)
            entries_.push_back({std::string(path->view()), attributes->longLongForKey(&kFileAttributePackageOffset, -1),
                                attributes->longLongForKey(&kFileAttributeSize, -1)});
        return new (0) BaseString();
    }
    void serializerProgress(int64_t, int64_t, int64_t) override {}

private:
    std::vector<HpkWriter::IndexEntry>& entries_;
};

// A private folder for the pieces of one write, removed with them.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern(BaseFile::temporaryDirectory()->view());
        pattern += "/HpkWriterXXXXXX";
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

HpkWriter::HpkWriter() : header_(adoptRef(new BaseDictionary())) {}

HpkWriter::~HpkWriter() = default;

bool HpkWriter::addFile(const std::string& path, const std::string& bytes)
{
    BaseAutoreleasePool pool;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    std::string context = path.substr(0, slash);
    std::string name = path.substr(slash + 1);
    // The reader joins the two with one "/": a context ending in one would
    // come back without the second.
    if (!BaseFile::isPlainName(baseString(name)) || (!context.empty() && context.back() == '/'))
        return false;
    files_.push_back({std::move(context), std::move(name), bytes});
    return true;
}

std::string HpkWriter::sideFilePath(const std::string& packagePath)
{
    BaseAutoreleasePool pool;
    return std::string(baseString(packagePath)->stringByDeletingPathExtension()->view()) + ".pidx";
}

bool HpkWriter::fail(const std::string& message)
{
    error_ = message;
    return false;
}

bool HpkWriter::write(const std::string& packagePath, IndexMode mode)
{
    BaseAutoreleasePool pool;
    error_.clear();
    ScratchFolder scratch;
    if (scratch.path().empty())
        return fail("cannot make a scratch folder");
    const std::string entriesPath = scratch.path() + "/entries";
    std::vector<IndexEntry> index;
    if (!writeEntries(scratch.path(), entriesPath, index))
        return false;

    BaseRef<BaseDictionary> header = adoptRef(header_->copy(1));
    for (const char* key : {"package_index_mode", "package_bin_index_size", "package_index_file"})
        header->removeObjectForCStringKey(key);
    switch (mode) {
    case IndexMode::none:
        return writePackage(packagePath, header, entriesPath, nullptr);
    case IndexMode::binary: {
        // Lookups search the block by its key bytes.
        std::stable_sort(index.begin(), index.end(),
                         [](const IndexEntry& a, const IndexEntry& b) { return a.path < b.path; });
        header->setIntForCStringKey(1, "package_index_mode", 1);
        const auto blockSize = static_cast<long long>(BasePackageIndex::kCountLength +
                                                      BasePackageIndex::kRecordLength * index.size());
        header->setObjectForCStringKey(new (0) BaseNumber(blockSize), "package_bin_index_size");
        return writePackage(packagePath, header, entriesPath, &index);
    }
    case IndexMode::carried: {
        const std::string database = scratch.path() + "/" + kCarriedIndexName;
        if (!writeIndexDatabase(database, index))
            return false;
        header->setIntForCStringKey(1, "package_index_mode", 1);
        header->setObjectForCStringKey(new (0) BaseFile(baseString(database), BaseFileModeExisting), "package_index_file");
        return writePackage(packagePath, header, entriesPath, nullptr);
    }
    case IndexMode::sideFile: {
        const std::string database = scratch.path() + "/side.pidx";
        if (!writeIndexDatabase(database, index) ||
            !adoptRef(new BaseFile(baseString(database), BaseFileModeExisting))->copyTo(baseString(sideFilePath(packagePath))))
            return fail(error_.empty() ? "cannot write the index side file " + sideFilePath(packagePath) : error_);
        header->setIntForCStringKey(2, "package_index_mode", 1);
        return writePackage(packagePath, header, entriesPath, nullptr);
    }
    }
    return fail("unknown index mode");
}

bool HpkWriter::writeEntries(const std::string& folder, const std::string& entriesPath, std::vector<IndexEntry>& index)
{
    // Each stored file waits in a folder of its own under its own name, which
    // is what its file item records.
    auto* items = new (0) BaseArray();
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const std::string holder = folder + "/" + std::to_string(i);
        std::error_code failed;
        std::filesystem::create_directory(holder, failed);
        const std::string stored = holder + "/" + files_[i].name;
        std::ofstream(stored, std::ios::binary) << files_[i].bytes;
        if (failed || std::filesystem::file_size(stored, failed) != files_[i].bytes.size() || failed)
            return fail("cannot stage " + stored);
        auto* file = new (0) BaseFile(baseString(stored), BaseFileModeExisting);
        if (!files_[i].context.empty())
            file->setContext(baseString(files_[i].context));
        items->addObject(file);
    }
    auto* entries = new (0) BaseFile(baseString(entriesPath), BaseFileModeReadWriteTruncate);
    BaseRef<BaseSerializer> writer = adoptRef(new BaseSerializer(entries, nullptr));
    if (!entries->isValid() || !writer->writeObject(items) || !entries->seek(0))
        return fail("cannot write the file items");

    // The offsets of the contents count from the first byte after the header,
    // which is where these entries will begin.
    EntryCollector collector(index);
    BaseRef<BaseSerializer> scanner = adoptRef(new BaseSerializer(entries, &collector));
    scanner->setPackageIndexMode(1);
    if (!BaseObject::hasClassName(scanner->readObject(), "BaseArray") || index.size() != files_.size())
        return fail("cannot read back the file items");
    return entries->closeFile() || fail("cannot close the file items");
}

bool HpkWriter::writeIndexDatabase(const std::string& path, const std::vector<IndexEntry>& index)
{
    BaseRef<SQLWrapper> database =
        adoptRef(new SQLWrapper(baseString(path), SQLWrapper::kOpenAtConstruction | SQLWrapper::kStatementCache | 0x6,
                                nullptr));
    if (!database->handle() || !database->exec(PackageIndexDatabase::kSchema, nullptr) ||
        !database->exec("BEGIN;", nullptr))
        return fail("cannot create the index database " + path);
    for (const IndexEntry& entry : index) {
        if (!PackageIndexDatabase::addEntry(database, entry.path.c_str(), entry.offset, entry.size))
            return fail("cannot add " + entry.path + " to the index database");
    }
    if (!database->exec("COMMIT;", nullptr))
        return fail("cannot commit the index database " + path);
    database->close();
    return true;
}

bool HpkWriter::writePackage(const std::string& packagePath, BaseDictionary* header, const std::string& entriesPath,
                             const std::vector<IndexEntry>* binaryIndex)
{
    auto* package = new (0) BaseFile(baseString(packagePath), BaseFileModeAny);
    if (!package->beginStagedWrite(false))
        return fail("cannot write " + packagePath);
    BaseRef<BaseSerializer> writer = adoptRef(new BaseSerializer(package, nullptr));
    BaseRef<BaseFile> entries = adoptRef(new BaseFile(baseString(entriesPath), BaseFileModeExisting));
    bool ok = writer->writeObject(header) && package->copyContents(entries, 0);
    if (ok && binaryIndex) {
        BaseRef<BasePackageIndex> index = adoptRef(new BasePackageIndex());
        for (const IndexEntry& entry : *binaryIndex)
            index->addRecord(baseString(entry.path), entry.offset, entry.size);
        ok = index->writeTo(package, false);
    }
    if (!ok) {
        (void)package->discardStagedWrite();
        return fail("cannot write " + packagePath);
    }
    return package->closeFile() || fail("cannot commit " + packagePath);
}
