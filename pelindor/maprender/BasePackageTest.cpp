// The map package container over packages of the package writer, in every
// index mode, whole and damaged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pelindor/maprender/BasePackage.h"
#include "platform/testing/ShellCommand.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/files/BaseFile.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/package/BasePackageIndex.h"
#include "qlx/serializer/BaseSerializer.h"
#include "qlx/testing/BaseStringText.h"
#include "tools/map_package/HpkWriter.h"

namespace {

using Mode = HpkWriter::IndexMode;
namespace fs = std::filesystem;

// Bytes that differ from position to position.
std::string varied(std::size_t length, uint32_t seed)
{
    std::string bytes(length, '\0');
    for (char& byte : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes on each run. Each
        // byte is bits 16 to 23 of the new state: seed 1 becomes 1103527590, whose shifted value
        // 16838 leaves 0xC6 as the first byte. Different seeds give different contents, so bytes
        // read from the wrong file or position fail the comparison.
        seed = seed * 1103515245 + 12345;
        byte = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// Stored files, deliberately not in path order, with an apostrophe, an empty
// file and a key longer than a binary index key.
const std::map<std::string, std::string>& storedFiles()
{
    // Built once on first use and deliberately never freed, so no destructor runs at exit. As a
    // std::map it iterates in byte order of the paths, which starts with "/-1/..." and ends with
    // "/empty.bin"; additionOrder and the fifth-record remark further down depend on that order.
    static const auto* files = new std::map<std::string, std::string> {
        {"/8/46/4_8.2500_46.7500.png", varied(5000, 1)},
        {"/8/46/4_8.2500_46.7500.mask", varied(700, 2)},
        {"/-1/45/16_-1.0000_45.0000.png", varied(3000, 3)},
        {"/credit.txt", "Relief: synthetic. Not for navigation."},
        {"/7/47/pilot's notes.txt", "mind the apostrophe"},
        {"/empty.bin", ""},
        {"/12/48/8192_12.3750_48.1250_with_a_long_tail.png", varied(900, 4)},
    };
    return *files;
}

// The order in which files are added: the reverse of path order.
std::vector<std::string> additionOrder()
{
    std::vector<std::string> paths;
    // Inserting at the front reverses the map's order: "/empty.bin" comes first and the "/-1/..."
    // tile last. An index that needs sorted keys therefore cannot get them merely from the order
    // of addition.
    for (const auto& [path, bytes] : storedFiles())
        paths.insert(paths.begin(), path);
    return paths;
}

const char* modeName(Mode mode)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a mode is added. The names also serve as package file names in the tests.
    switch (mode) {
    case Mode::none:
        return "none";
    case Mode::binary:
        return "binary";
    case Mode::carried:
        return "carried";
    case Mode::sideFile:
        return "sideFile";
    }
    return "?";
}

// The paths of the files this process holds open (from /proc), with whether
// each was opened read-only.
std::map<std::string, bool> openFiles()
{
    std::map<std::string, bool> files;
    // Each entry is a symbolic link whose target is the path of the open file. The key is the
    // path, so a file open through two descriptors still counts once, with the access of the one
    // listed last.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code failed;
        const fs::path target = fs::read_symlink(entry.path(), failed);
        // A descriptor may have gone between listing it and reading its link; such an entry is
        // skipped and does not fail the test.
        if (failed)
            continue;
        const std::string info = TemporaryFolder::read("/proc/self/fdinfo/" + entry.path().filename().string());
        const std::size_t flags = info.find("flags:");
        // The kernel prints the flags in octal, hence base 8, and the 6 steps over the text
        // "flags:". A value of 0100002 masked with O_ACCMODE gives 2, which is O_RDWR, so that
        // file is not reported as read-only.
        const long bits = flags == std::string::npos ? 0 : std::strtol(info.c_str() + flags + 6, nullptr, 8);
        files[target.string()] = (bits & O_ACCMODE) == O_RDONLY;
    }
    return files;
}

// Fixture that gives each test a fresh temporary folder and an autorelease pool. Tests write a
// package with writePackage, optionally alter its bytes on disk, open it and compare what comes
// back with storedFiles. Containers are held in local references, so they end before the folder
// and the pool do.
class BasePackageTest : public ::testing::Test {
public:
    std::string at(const std::string& name) const { return folder.file(name); }

    // A package of the stored files in the mode, with a display name.
    std::string writePackage(const std::string& name, Mode mode)
    {
        HpkWriter writer;
        writer.header()->setCStringForCStringKey("Test map", "human_readable_name");
        writer.header()->setIntForCStringKey(4, "minLod", 1);
        // EXPECT is used here instead of ASSERT because gtest's fatal assertions return without a
        // value, which a function returning a string does not allow. An earlier package of the
        // same name is replaced.
        for (const std::string& path : additionOrder())
            EXPECT_TRUE(writer.addFile(path, storedFiles().at(path))) << path;
        const std::string path = at(name);
        EXPECT_TRUE(writer.write(path, mode)) << writer.error();
        return path;
    }

    // The reference takes over the one that new created, so the container is destroyed when the
    // last BaseRef goes. The tests of temporary files rely on that moment.
    BaseRef<BasePackage> open(const std::string& path) { return adoptRef(new BasePackage(baseString(path))); }

    // Every stored file is answered with exactly its bytes.
    static void expectEveryFile(BasePackage* package, const std::string& label)
    {
        for (const auto& [path, bytes] : storedFiles()) {
            BaseBuffer* found = package->findPackageFile(baseString(path));
            // A fatal failure leaves only this helper; the calling test goes on after it.
            ASSERT_NE(found, nullptr) << label << " " << path;
            EXPECT_EQ(textOf(found), bytes) << label << " " << path;
            // A terminating zero follows the bytes.
            EXPECT_EQ(found->bytes()[found->length()], '\0');
        }
        // Near misses must stay misses: the same tile with another extension, and a folder that is
        // merely a prefix of stored paths. Lookups match the whole path.
        EXPECT_EQ(package->findPackageFile(baseString("/8/46/4_8.2500_46.7500.jpg")), nullptr) << label;
        EXPECT_EQ(package->findPackageFile(baseString("/8/46")), nullptr) << label;
    }

    // The package's bytes with another header before its file items.
    std::string withHeader(const std::string& packagePath, BaseDictionary* header)
    {
        // The package is opened only to learn where its header ends. Item offsets count from the
        // data start, so a replacement header of another length leaves them valid: offset 500 is
        // still the 500th byte after whichever header stands in front.
        BaseRef<BasePackage> package = open(packagePath);
        EXPECT_TRUE(package->isOpen());
        const std::string bytes = TemporaryFolder::read(packagePath);
        auto* encoded = new (0) BaseBuffer();
        // The encoded header is followed by everything from the old data start on, so the result
        // is again one continuous object stream.
        EXPECT_TRUE(BaseSerializer::writeObjectToStream(header, encoded));
        return textOf(encoded) + bytes.substr(static_cast<std::size_t>(package->dataStart()));
    }

    BaseAutoreleasePool pool;
    TemporaryFolder folder;
};

// Checks for each mode which index the container ends up with, then that lookups work before a
// close and after a reopen. With Mode::none the header has no mode and the scan builds both a
// database and a binary index, but there is no digest, since no index came with the package.
TEST_F(BasePackageTest, EveryIndexModeAnswersEveryStoredFile)
{
    struct Case {
        Mode mode;
        int indexMode;
        bool binaryIndex;
        bool digest;
    } cases[] = {
        {Mode::none, 0, true, false},
        {Mode::binary, 1, true, true},
        {Mode::carried, 1, false, true},
        {Mode::sideFile, 2, false, false},
    };
    for (const Case& c : cases) {
        const std::string label = modeName(c.mode);
        const std::string path = writePackage(label + ".hpk", c.mode);
        BaseRef<BasePackage> package = open(path);
        ASSERT_TRUE(package->isOpen()) << label;
        ASSERT_NE(package->header(), nullptr);
        EXPECT_EQ(textOf(package->header()->stringForCStringKey("human_readable_name", nullptr)), "Test map");
        EXPECT_EQ(package->indexMode(), c.indexMode) << label;
        EXPECT_EQ(package->binaryIndex() != nullptr, c.binaryIndex) << label;
        EXPECT_EQ(package->indexDigest() != nullptr, c.digest) << label;
        // Only the binary index of the package itself needs no database.
        EXPECT_EQ(package->indexDatabasePath() == nullptr, c.mode == Mode::binary) << label;
        expectEveryFile(package, label);

        // Closed, nothing is read; reopened, everything is again.
        EXPECT_TRUE(package->close());
        EXPECT_FALSE(package->isOpen());
        // The header outlives the close, while lookups need the stream and so answer null.
        EXPECT_NE(package->header(), nullptr);
        EXPECT_EQ(package->findPackageFile(baseString("/credit.txt")), nullptr) << label;
        ASSERT_TRUE(package->reopen()) << label;
        // Reopening a container that is already open is allowed and also answers true.
        EXPECT_TRUE(package->reopen());
        expectEveryFile(package, label + " reopened");
    }
}

TEST_F(BasePackageTest, DigestsAreThoseOfTheIndexBlockAndTheCarriedDatabase)
{
    const std::string binaryPath = writePackage("binary.hpk", Mode::binary);
    BaseRef<BasePackage> binary = open(binaryPath);
    const std::string bytes = TemporaryFolder::read(binaryPath);
    // The block is an 8-byte count followed by one 56-byte record per file: 8 + 56 * 7 = 400 bytes
    // for the seven stored files. It lies at the very end of the package, so the last 400 bytes
    // are what the digest covers.
    const std::size_t block = 8 + 56 * storedFiles().size();
    ASSERT_EQ(binary->header()->longLongForCStringKey("package_bin_index_size", -1), (long long)block);
    auto* tail = new (0) BaseBuffer(bytes.data() + bytes.size() - block, uint32_t(block));
    EXPECT_EQ(textOf(binary->indexDigest()), textOf(BaseMD5::md5OfBuffer(tail)));

    BaseRef<BasePackage> carried = open(writePackage("carried.hpk", Mode::carried));
    ASSERT_NE(carried->indexDatabasePath(), nullptr);
    auto* database = new (0) BaseBuffer();
    // The extracted database has to be read while the container is alive, because its folder is
    // removed with it.
    const std::string content = TemporaryFolder::read(textOf(carried->indexDatabasePath()));
    ASSERT_TRUE(database->write(content.data(), uint32_t(content.size())));
    EXPECT_EQ(textOf(carried->indexDigest()), textOf(BaseMD5::md5OfBuffer(database)));
}

// Each case writes a sound package, alters it and opens it. A missing or unusable index must lead
// to a scan that still finds every file, whereas a stream without a header dictionary or file list
// must leave the container closed.
TEST_F(BasePackageTest, FallBacksAndRefusals)
{
    struct Case {
        const char* name;
        Mode mode;
        // Changes the written package before it is opened.
        std::function<void(BasePackageTest&, const std::string&)> damage;
        // Whether the container is expected to be open after construction.
        bool opens;
        // Whether the index is expected to come from a scan, which leaves a temporary database and
        // a binary index.
        bool scanned;
    } cases[] = {
        {"mode 2 without its side file", Mode::sideFile,
         [](BasePackageTest&, const std::string& path) { fs::remove(HpkWriter::sideFilePath(path)); }, true, true},
        {"header without a mode", Mode::none, nullptr, true, true},
        {"index size as large as the file", Mode::none,
         [](BasePackageTest& test, const std::string& path) {
             auto* header = new (0) BaseDictionary();
             header->setIntForCStringKey(1, "package_index_mode", 1);
             // The size is taken while the original package is still on disk. An index block that
             // large would leave no room for the header and the files, so the container has to
             // scan instead.
             header->setObjectForCStringKey(new (0) BaseNumber((long long)fs::file_size(path)),
                                            "package_bin_index_size");
             // withHeader reads the package before write replaces it, since arguments are
             // evaluated before the call.
             TemporaryFolder::write(path, test.withHeader(path, header));
         },
         true, true},
        {"mode 1 naming no index", Mode::none,
         [](BasePackageTest& test, const std::string& path) {
             // Mode 1 is claimed, but neither "package_bin_index_size" nor "package_index_file" is
             // present to say where the index is.
             auto* header = new (0) BaseDictionary();
             header->setIntForCStringKey(1, "package_index_mode", 1);
             TemporaryFolder::write(path, test.withHeader(path, header));
         },
         true, true},
        {"side file that is no database", Mode::sideFile,
         [](BasePackageTest&, const std::string& path) {
             fs::remove(HpkWriter::sideFilePath(path));
             // A folder under the side file's name exists but cannot be opened as a database, so
             // this exercises a failing open and not an absent file.
             fs::create_directory(HpkWriter::sideFilePath(path));
         },
         true, true},
        {"first object an array", Mode::none,
         [](BasePackageTest&, const std::string& path) {
             auto* array = new (0) BaseArray();
             array->addObject(baseString("not a header"));
             auto* encoded = new (0) BaseBuffer();
             ASSERT_TRUE(BaseSerializer::writeObjectToStream(array, encoded));
             // The whole package still follows the array. The container must refuse it because of
             // its first object and not search on for a header.
             TemporaryFolder::write(path, textOf(encoded) + TemporaryFolder::read(path));
         },
         false, false},
        {"header but no file list", Mode::none,
         [](BasePackageTest&, const std::string& path) {
             auto* encoded = new (0) BaseBuffer();
             ASSERT_TRUE(BaseSerializer::writeObjectToStream(new (0) BaseDictionary(), encoded));
             // The first empty dictionary is accepted as the header; the second stands where the
             // array of file items is expected, so the scan fails.
             TemporaryFolder::write(path, textOf(encoded) + textOf(encoded));
         },
         false, false},
        {"empty file", Mode::none, [](BasePackageTest&, const std::string& path) { TemporaryFolder::write(path, ""); },
         false, false},
        {"missing file", Mode::none, [](BasePackageTest&, const std::string& path) { fs::remove(path); }, false,
         false},
    };
    for (const Case& c : cases) {
        const std::string path = writePackage("case.hpk", c.mode);
        if (c.damage)
            c.damage(*this, path);
        // Declared outside the inner block so that the path can still be checked after the
        // container has been destroyed.
        std::string scannedDatabase;
        {
            BaseRef<BasePackage> package = open(path);
            EXPECT_EQ(package->isOpen(), c.opens) << c.name;
            if (!c.opens) {
                EXPECT_EQ(package->findPackageFile(baseString("/credit.txt")), nullptr) << c.name;
                // This case does have a readable header and fails only afterwards, so its header
                // is not required to be null.
                if (std::string(c.name) != "header but no file list") {
                    EXPECT_EQ(package->header(), nullptr) << c.name;
                }
                // This also skips the clean-up below. The refused cases are all written with
                // Mode::none and so have no side file to remove.
                continue;
            }
            expectEveryFile(package, c.name);
            if (c.scanned) {
                ASSERT_NE(package->indexDatabasePath(), nullptr) << c.name;
                scannedDatabase = textOf(package->indexDatabasePath());
                EXPECT_NE(scannedDatabase, HpkWriter::sideFilePath(path)) << c.name;
                EXPECT_TRUE(fs::exists(scannedDatabase)) << c.name;
                EXPECT_NE(package->binaryIndex(), nullptr) << c.name;
            }
        }
        // The scan's database goes with the container.
        if (c.scanned) {
            EXPECT_FALSE(fs::exists(scannedDatabase)) << c.name;
        }
        // The next case reuses the name "case.hpk", so a side file must not linger. remove_all
        // also copes with the folder made above and with nothing being there.
        fs::remove_all(HpkWriter::sideFilePath(path));
    }
}

TEST_F(BasePackageTest, DamagedPackagesGiveMissingFilesNeverBadBytes)
{
    const std::string path = writePackage("binary.hpk", Mode::binary);
    const std::string whole = TemporaryFolder::read(path);
    const std::size_t block = 8 + 56 * storedFiles().size();
    const std::string index = whole.substr(whole.size() - block);
    // The record of "/8/46/4_8.2500_46.7500.png" is the fifth in key order.
    std::size_t tileRecord = std::string::npos;
    for (std::size_t i = 0; i < storedFiles().size(); ++i)
        if (index.compare(8 + 56 * i, 27, std::string("/8/46/4_8.2500_46.7500.png\0", 27)) == 0)
            tileRecord = 8 + 56 * i;
    ASSERT_NE(tileRecord, std::string::npos);

    // Returns a copy of the package with one 8-byte little-endian field of the tile's record
    // replaced. In a record the key takes the first 40 bytes, the offset begins at 40 and the size
    // at 48. A size of 2^62, for example, becomes seven zero bytes and then 0x40.
    auto setRecordField = [&](std::size_t field, uint64_t value) {
        std::string damaged = whole;
        for (int i = 0; i < 8; ++i)
            damaged[whole.size() - block + tileRecord + field + i] = static_cast<char>(value >> (8 * i));
        return damaged;
    };
    std::string countTooLarge = whole;
    // Only the lowest byte of the count changes, from 7 to 8. Eight records need 8 + 56 * 8 = 456
    // bytes, but only 400 remain from the start of the block to the end of the file.
    countTooLarge[whole.size() - block] = static_cast<char>(storedFiles().size() + 1);

    struct Case {
        const char* name;
        std::string bytes;
        std::set<std::string> missing;  // the other files are found whole
    } cases[] = {
        {"record offset past the end", setRecordField(40, whole.size()), {"/8/46/4_8.2500_46.7500.png"}},
        {"record size past the end", setRecordField(48, whole.size()), {"/8/46/4_8.2500_46.7500.png"}},
        {"huge record size", setRecordField(48, uint64_t(1) << 62), {"/8/46/4_8.2500_46.7500.png"}},
        {"negative record offset", setRecordField(40, uint64_t(-5)), {"/8/46/4_8.2500_46.7500.png"}},
        {"index count running past the file", countTooLarge, {}},
    };
    for (const Case& c : cases) {
        TemporaryFolder::write(path, c.bytes);
        BaseRef<BasePackage> package = open(path);
        ASSERT_TRUE(package->isOpen()) << c.name;
        // An empty set stands for the opposite of what it seems: no file at all may be found,
        // because the index as a whole is unusable.
        const bool nothingFound = c.missing.empty();
        for (const auto& [stored, bytes] : storedFiles()) {
            BaseBuffer* found = package->findPackageFile(baseString(stored));
            if (nothingFound || c.missing.count(stored))
                EXPECT_EQ(found, nullptr) << c.name << " " << stored;
            else
                EXPECT_EQ(found ? textOf(found) : "(missing)", bytes) << c.name << " " << stored;
        }
    }

    // A package cut short: no scan can follow its file list; with a binary
    // index, the block read from the wrong place answers nothing whole.
    for (Mode mode : {Mode::none, Mode::binary}) {
        const std::string cutPath = writePackage("cut.hpk", mode);
        const std::string bytes = TemporaryFolder::read(cutPath);
        // The cuts lose one byte, one 56-byte record and 4 bytes more, half the package, and
        // everything but 3 bytes.
        for (std::size_t keep : {bytes.size() - 1, bytes.size() - 60, bytes.size() / 2, std::size_t(3)}) {
            TemporaryFolder::write(cutPath, bytes.substr(0, keep));
            BaseRef<BasePackage> package = open(cutPath);
            for (const auto& [stored, content] : storedFiles()) {
                BaseBuffer* found = package->findPackageFile(baseString(stored));
                // Neither opening nor finding a file is required here; the only demand is that
                // whatever is answered has the right content.
                if (found) {
                    EXPECT_EQ(textOf(found), content) << modeName(mode) << " cut to " << keep << " " << stored;
                }
            }
        }
    }
}

TEST_F(BasePackageTest, AFileCutAfterOpeningGivesAMissingFileNotZeroBytes)
{
    const std::string path = writePackage("side.hpk", Mode::sideFile);
    BaseRef<BasePackage> package = open(path);
    ASSERT_TRUE(package->isOpen());
    // The last stored file loses its last bytes while the package is open.
    const std::string bytes = TemporaryFolder::read(path);
    // The side file holds the index, so it is unaffected and still names the full ranges. The
    // shortest non-empty stored file has 19 bytes, so losing 10 from the end can damage only one
    // file.
    ASSERT_EQ(::truncate(path.c_str(), off_t(bytes.size() - 10)), 0);
    int missing = 0;
    for (const auto& [stored, content] : storedFiles()) {
        BaseBuffer* found = package->findPackageFile(baseString(stored));
        if (!found)
            ++missing;
        else
            EXPECT_EQ(textOf(found), content) << stored;
    }
    EXPECT_EQ(missing, 1);

    // Ranges outside the file are refused before anything is read.
    const int64_t data = int64_t(bytes.size() - 10) - package->dataStart();
    EXPECT_EQ(package->readRange(-1, 4), nullptr);
    EXPECT_EQ(package->readRange(0, -1), nullptr);
    EXPECT_EQ(package->readRange(data, 1), nullptr);
    // Here offset plus size exceeds the largest int64_t, so a range check that simply added them
    // would overflow. The next call has the same sum with the roles exchanged.
    EXPECT_EQ(package->readRange(1, INT64_MAX), nullptr);
    EXPECT_EQ(package->readRange(INT64_MAX, 1), nullptr);
    // A range that ends exactly at the end of the file is still valid. In the original bytes these
    // four begin 14 before the end: the 10 cut off plus the 4 read.
    ASSERT_NE(package->readRange(data - 4, 4), nullptr);
    EXPECT_EQ(textOf(package->readRange(data - 4, 4)), bytes.substr(bytes.size() - 14, 4));
}

TEST_F(BasePackageTest, ReopenOpensThePackageAndItsIndexReadOnly)
{
    for (Mode mode : {Mode::binary, Mode::sideFile}) {
        const std::string path = writePackage(std::string(modeName(mode)) + ".hpk", mode);
        BaseRef<BasePackage> package = open(path);
        ASSERT_TRUE(package->close());
        // No descriptor on the package may be left after close, including the one a binary index
        // inside the package reads through.
        EXPECT_EQ(openFiles().count(path), 0u) << modeName(mode);
        ASSERT_TRUE(package->reopen());
        std::map<std::string, bool> files = openFiles();
        ASSERT_EQ(files.count(path), 1u) << modeName(mode);
        EXPECT_TRUE(files[path]) << modeName(mode);
        if (mode == Mode::sideFile) {
            // SQLite opens the database file itself at the first lookup.
            ASSERT_NE(package->findPackageFile(baseString("/credit.txt")), nullptr);
            // openFiles returns a snapshot, so it has to be taken again after the lookup has made
            // SQLite open the file.
            files = openFiles();
            ASSERT_EQ(files.count(HpkWriter::sideFilePath(path)), 1u);
            EXPECT_TRUE(files[HpkWriter::sideFilePath(path)]);
        }
        // A package that has gone does not reopen.
        ASSERT_TRUE(package->close());
        fs::rename(path, path + ".gone");
        // close keeps the path but no descriptor, so reopen depends on the name still existing and
        // must leave the container closed when it does not.
        EXPECT_FALSE(package->reopen()) << modeName(mode);
        EXPECT_FALSE(package->isOpen());
    }
}

TEST_F(BasePackageTest, TemporaryIndexFilesGoWithTheContainer)
{
    const std::string scannedPath = writePackage("none.hpk", Mode::none);
    const std::string carriedPath = writePackage("carried.hpk", Mode::carried);
    std::vector<std::string> temporary;
    {
        BaseRef<BasePackage> scanned = open(scannedPath);
        BaseRef<BasePackage> carried = open(carriedPath);
        BaseRef<BasePackage> carriedAgain = open(carriedPath);
        ASSERT_TRUE(scanned->isOpen() && carried->isOpen() && carriedAgain->isOpen());
        // Two containers of one package extract its index each to a place of its own.
        EXPECT_NE(textOf(carried->indexDatabasePath()), textOf(carriedAgain->indexDatabasePath()));
        // The positions matter below: 0 is the scanned database and 1 the first carried one.
        temporary = {textOf(scanned->indexDatabasePath()), textOf(carried->indexDatabasePath()),
                     textOf(carriedAgain->indexDatabasePath())};
        for (const std::string& file : temporary)
            EXPECT_TRUE(fs::exists(file)) << file;
        // Ends one of the two containers early; removing its extraction folder must not take away
        // the index the other still uses.
        carriedAgain = nullptr;
        expectEveryFile(carried, "carried after its twin ended");

        // The scan's binary index block is open, but has no name left.
        const std::string temporaryFolder = textOf(BaseFile::temporaryDirectory());
        for (const auto& [file, readOnly] : openFiles())
            if (file.rfind(temporaryFolder + "/BaseFile", 0) == 0 && file != temporary[0]) {
                EXPECT_NE(file.find(" (deleted)"), std::string::npos) << file;
            }
    }
    for (const std::string& file : temporary) {
        EXPECT_FALSE(fs::exists(file)) << file;
        EXPECT_FALSE(fs::exists(file + "-journal")) << file;
    }
    // The carried index lies in a private folder, which must be removed along with the database in
    // it.
    EXPECT_FALSE(fs::exists(fs::path(temporary[1]).parent_path()));
}

// The SQLite command line tool, or SQLCipher's, which reads plain databases.
std::string sqliteTool()
{
    for (const char* tool : {"/usr/bin/sqlite3", "/usr/bin/sqlcipher"})
        if (::access(tool, X_OK) == 0)
            return tool;
    return "";
}

TEST_F(BasePackageTest, TheSqliteToolReadsTheSideFileAndTheScannedDatabase)
{
    const std::string tool = sqliteTool();
    // An empty tool name means none is installed, and the test is skipped rather than failed.
    if (tool.empty())
        GTEST_SKIP() << "neither sqlite3 nor sqlcipher is installed";
    const std::string sidePath = writePackage("side.hpk", Mode::sideFile);
    // The container must stay alive while the tool runs, since its database disappears with it.
    BaseRef<BasePackage> scanned = open(writePackage("none.hpk", Mode::none));
    ASSERT_NE(scanned->indexDatabasePath(), nullptr);
    for (const std::string& database : {HpkWriter::sideFilePath(sidePath), textOf(scanned->indexDatabasePath())}) {
        // Inside the SQL text a doubled apostrophe stands for one, so the pattern matches paths
        // that contain an apostrophe. The tool's error messages are sent to the same output and
        // show up in a failed comparison.
        const std::string rows = ShellCommand::outputOf(
            "'" + tool + "' -separator '|' '" + database +
            "' \"SELECT filepath, fa_size FROM files WHERE filepath LIKE '%''%' OR filepath='/credit.txt' "
            "ORDER BY filepath;\" 2>&1");
        EXPECT_EQ(rows, "/7/47/pilot's notes.txt|19\n/credit.txt|38\n") << database;
        EXPECT_EQ(ShellCommand::outputOf("'" + tool + "' '" + database + "' 'SELECT count(*) FROM files;' 2>&1"),
                  std::to_string(storedFiles().size()) + "\n")
            << database;
    }
}

TEST_F(BasePackageTest, TheWriterRefusesPathsThatWouldNotComeBack)
{
    HpkWriter writer;
    // These cannot be split into a context and a name that join to the same path again. With an
    // empty context "credit.txt" would come back as "/credit.txt", and "/" and "/tiles/" have no
    // name part.
    for (const char* path : {"credit.txt", "/", "/tiles/", "/tiles/..", "/tiles/.", "/tiles//a.png", "//a.png"})
        EXPECT_FALSE(writer.addFile(path, "x")) << path;
    for (const char* path : {"/a.png", "tiles/a.png", "/8/46/a b'c.png"})
        EXPECT_TRUE(writer.addFile(path, "x")) << path;

    // A package that cannot be written leaves nothing; one written over
    // another replaces it whole and leaves no staging file.
    EXPECT_FALSE(writer.write(at("missing/folder/a.hpk"), Mode::binary));
    EXPECT_FALSE(writer.error().empty());
    EXPECT_FALSE(fs::exists(at("missing")));
    const std::string path = writePackage("map.hpk", Mode::binary);
    // The same writer is used again after its failed write and still holds the three accepted
    // files.
    ASSERT_TRUE(writer.write(path, Mode::sideFile)) << writer.error();
    EXPECT_EQ(folder.entries(), (std::vector<std::string> {"map.hpk", "map.pidx"}));
    BaseRef<BasePackage> package = open(path);
    EXPECT_EQ(package->indexMode(), 2);
    ASSERT_NE(package->findPackageFile(baseString("/8/46/a b'c.png")), nullptr);
    EXPECT_EQ(textOf(package->findPackageFile(baseString("tiles/a.png"))), "x");
    // This file was only in the package that was replaced, so finding it would mean that old
    // content survived.
    EXPECT_EQ(package->findPackageFile(baseString("/credit.txt")), nullptr);
}

}  // namespace
