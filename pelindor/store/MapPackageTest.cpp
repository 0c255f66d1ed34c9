// Installing map and chart packages: where their files go, what the installed
// tiles database records, what deleting a sub package removes, and packages
// that are cut short or name paths outside their folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "pelindor/store/ChartPackage.h"
#include "pelindor/store/MapPackage.h"
#include "pelindor/store/PackageTestSupport.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/ShellCommand.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/testing/BaseStringText.h"

namespace {

using Row = std::tuple<std::string, std::string, std::string>;

// Each test gets its own temporary folder for the package files, the database and the root "maps",
// so it can compare the whole tree with what it expects. The helpers make a new MapPackage per
// call, so an install and a later deletion share nothing but the disk and the database.
class MapPackageTest : public ::testing::Test {
protected:
    std::string at(const std::string& relative) const { return folder.path() + "/" + relative; }
    std::string root() const { return at("maps"); }
    std::string database() const { return at(MapPackage::kDatabaseName); }

    // A package file in the test's folder.
    std::string packageFile(const std::string& name, const std::string& bytes) const
    {
        TemporaryFolder::write(at(name), bytes);
        return at(name);
    }

    // The package comes back set up but not yet run, so a test can change a setting such as
    // setKeepPackageFile before it installs. A null override leaves the header's names in force.
    BaseRef<MapPackage> mapPackage(const char* override = nullptr) const
    {
        BaseRef<MapPackage> package = adoptRef(new MapPackage());
        package->setRootFolder(baseString(root()));
        package->setDatabasePath(baseString(database()));
        if (override)
            package->setPackageName(baseString(override));
        return package;
    }

    // Unpacks the package file with a new MapPackage.
    BaseRef<MapPackage> install(const std::string& path, const char* override = nullptr) const
    {
        BaseRef<MapPackage> package = mapPackage(override);
        package->install(baseString(path));
        return package;
    }

    // main and sub are the names in the package's header even when an override is given, because
    // MapPackage::deletePackage turns them into the stored names itself.
    void deletePackage(const char* main, const char* sub, const char* override = nullptr) const
    {
        mapPackage(override)->deletePackage(baseString(main), baseString(sub));
    }

    // Every row of the installed tiles, in insertion order.
    std::vector<Row> rows() const
    {
        // No creation SQL is passed, unlike in MapPackage, so this expects a database that an
        // earlier install has already made.
        BaseRef<SQLWrapper> wrapper = adoptRef(new SQLWrapper(baseString(database()), 0x1, nullptr));
        EXPECT_TRUE(wrapper->open());
        BaseArray* found = nullptr;
        EXPECT_TRUE(wrapper->exec("SELECT package_id, subpackage_id, tile_id FROM registeredtiles ORDER BY id", &found));
        std::vector<Row> result;
        for (BaseObject* row : BaseArray::ConstIterator(found)) {
            // exec gives each row as a dictionary keyed by column name, whereas the rows of query
            // in MapPackage are arrays read by position.
            auto* columns = static_cast<BaseDictionary*>(row);
            result.emplace_back(textOf(columns->stringForCStringKey("package_id", nullptr)),
                                textOf(columns->stringForCStringKey("subpackage_id", nullptr)),
                                textOf(columns->stringForCStringKey("tile_id", nullptr)));
        }
        return result;
    }

    std::set<std::string> tree() const { return treeBelow(folder.path()); }

    // Declared before the folder and so destroyed after it: autoreleased strings the helpers make
    // stay valid throughout the test.
    BaseAutoreleasePool pool;
    TemporaryFolder folder;
};

// Keeps the array's order, so comparing the result with a vector also checks the order in which
// files were installed.
std::vector<std::string> texts(BaseArray* array)
{
    std::vector<std::string> result;
    for (BaseObject* item : BaseArray::ConstIterator(array))
        result.push_back(textOf(static_cast<BaseString*>(item)));
    return result;
}

// Two sub packages of one main package (with an apostrophe in every name)
// share a tile; each also has one of its own.
TEST_F(MapPackageTest, DeletingASubPackageKeepsTheTilesAnotherStillLists)
{
    const std::string main = "Pilot's maps";
    // An apostrophe would end a quoted SQL literal early, so these names reach the table intact
    // only while values are bound.
    PackageWriter a(main, "North's A");
    a.addFile("7/64", "t.png", "shared tile");
    a.addFile("8/3", "a.png", "tile of A");
    PackageWriter b(main, "South's B");
    b.addFile("7/64", "t.png", "shared tile");

    BaseRef<MapPackage> first = install(packageFile("a.hpk", a.bytes()));
    EXPECT_EQ(textOf(first->mainPackage()), main);
    EXPECT_EQ(textOf(first->subPackage()), "North's A");
    EXPECT_EQ(texts(first->installedFiles()),
              (std::vector<std::string> {root() + "/" + main + "/7/64/t.png", root() + "/" + main + "/8/3/a.png"}));
    (void)install(packageFile("b.hpk", b.bytes()));
    // The shared tile has two rows, one for each sub package. That second row is what saves the
    // file when the first sub package is deleted.
    EXPECT_EQ(rows(), (std::vector<Row> {{main, "North's A", "/" + main + "/7/64/t.png"},
                                         {main, "North's A", "/" + main + "/8/3/a.png"},
                                         {main, "South's B", "/" + main + "/7/64/t.png"}}));
    EXPECT_EQ(TemporaryFolder::read(root() + "/" + main + "/8/3/a.png"), "tile of A");

    // Both rows of North's A go first. The look-up for 7/64/t.png then still finds the row of
    // South's B and keeps the file, while the one for 8/3/a.png finds none and the file is
    // removed.
    deletePackage(main.c_str(), "North's A");
    EXPECT_EQ(rows(), (std::vector<Row> {{main, "South's B", "/" + main + "/7/64/t.png"}}));
    EXPECT_EQ(TemporaryFolder::read(root() + "/" + main + "/7/64/t.png"), "shared tile");
    // A's own tile went, and with it the folders it alone filled.
    EXPECT_EQ(tree(), (std::set<std::string> {"InstalledMaps.db", "maps", "maps/" + main, "maps/" + main + "/7",
                                              "maps/" + main + "/7/64", "maps/" + main + "/7/64/t.png"}));

    // No row lists the shared tile any more. Its path has five parts, counting the empty one
    // before the first slash, so 5 - 2 = 3 folders are removed: 64, 7 and the main package's own.
    deletePackage(main.c_str(), "South's B");
    EXPECT_TRUE(rows().empty());
    // The root folder stays, empty.
    EXPECT_EQ(tree(), (std::set<std::string> {"InstalledMaps.db", "maps"}));
}

TEST_F(MapPackageTest, ANameOverrideNamesTheFolderAndTheRows)
{
    PackageWriter writer("M", "S");
    // With no folder in the file item, the file lies directly in the main package's folder.
    writer.addFile("", "credit.txt", "credits");
    BaseRef<MapPackage> package = install(packageFile("free.hpk", writer.bytes()), "Free maps");
    EXPECT_EQ(textOf(package->mainPackage()), "Free maps");
    EXPECT_EQ(textOf(package->subPackage()), "M - S");
    EXPECT_EQ(TemporaryFolder::read(root() + "/Free maps/credit.txt"), "credits");
    EXPECT_EQ(rows(), (std::vector<Row> {{"Free maps", "M - S", "/Free maps/credit.txt"}}));

    // The caller names the header's packages; the override applies again.
    deletePackage("M", "S", "Free maps");
    // The rows match only if deletePackage joins the two header names to "M - S" exactly as the
    // install did.
    EXPECT_TRUE(rows().empty());
    // The tile "/Free maps/credit.txt" has three parts, so 3 - 2 = 1 folder is tried, the one the
    // override names.
    EXPECT_FALSE(std::filesystem::exists(root() + "/Free maps"));
}

TEST_F(MapPackageTest, APackageFileGoesAfterACompleteInstallUnlessKept)
{
    PackageWriter writer("M", "S");
    writer.addFile("1", "t.png", "tile");
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        // Written anew in each round, since the round with keep false deletes the package file.
        const std::string path = packageFile("m.hpk", writer.bytes());
        BaseRef<MapPackage> package = mapPackage();
        package->setKeepPackageFile(keep);
        package->install(baseString(path));
        EXPECT_EQ(TemporaryFolder::read(root() + "/M/1/t.png"), "tile");
        EXPECT_EQ(std::filesystem::exists(path), keep);
    }
    // Without a database nothing is recorded, and the files install all the same.
    BaseRef<MapPackage> bare = adoptRef(new MapPackage());
    // A root of its own keeps these files apart from the ones the two rounds left under "maps".
    bare->setRootFolder(baseString(at("bare")));
    bare->install(baseString(packageFile("m.hpk", writer.bytes())));
    EXPECT_EQ(TemporaryFolder::read(at("bare/M/1/t.png")), "tile");
    // Each round added a row for the same tile, and the install without a database added none: 1 +
    // 1 + 0 = 2.
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(MapPackageTest, ATruncatedPackageKeepsWhatItWroteAndStays)
{
    PackageWriter writer("M", "S");
    writer.addFile("1", "first.png", "whole first tile");
    writer.addFile("1", "second.png", std::string(500, 'x'));
    const std::string whole = writer.bytes();
    // Cut inside the second file's bytes, and inside its attributes.
    for (std::size_t cut : {whole.size() - 100, whole.size() - 520}) {
        // The second file holds 500 bytes. Leaving off 100 ends the package within them; leaving
        // off 520 takes all of them and 20 bytes more.
        SCOPED_TRACE(cut);
        CapturingDiagnostics diagnostics;
        const std::string path = packageFile("cut.hpk", whole.substr(0, cut));
        (void)install(path);
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(TemporaryFolder::read(root() + "/M/1/first.png"), "whole first tile");
        EXPECT_FALSE(std::filesystem::exists(root() + "/M/1/second.png"));
        EXPECT_NE(diagnostics.text().find("ends before its last file"), std::string::npos) << diagnostics.text();
        // The second round records the first tile again, so only the last row is compared, not the
        // whole table. That the row can be read by another wrapper shows that the transaction is
        // committed even when the package is cut short.
        EXPECT_EQ(rows().back(), (Row {"M", "S", "/M/1/first.png"}));
    }
    // Its staging files are gone too.
    EXPECT_EQ(treeBelow(root()), (std::set<std::string> {"M", "M/1", "M/1/first.png"}));
}

TEST_F(MapPackageTest, ALargeFileIsCopiedWholeFromAPackageOnThisOrAnotherFileSystem)
{
    // Larger than one piece of the copy, at an odd offset in the package.
    std::string large((std::size_t(8) << 20) + 3001, '\0');
    // A fixed seed gives the same bytes on each run. They vary throughout, so a piece that is
    // lost, doubled or shifted in the copy changes the result, which a constant fill would hide.
    uint32_t state = 7;
    for (char& byte : large) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        byte = static_cast<char>(state >> 24);
    }
    PackageWriter writer("M", "S");
    writer.addFile("1", "small.png", "small tile");
    writer.addFile("2", "large.dem", large);
    const std::string whole = writer.bytes();

    const std::filesystem::path other = TemporaryFolder::otherFileSystem();
    std::unique_ptr<TemporaryFolder> elsewhere;
    // The first place shares the test's folder with the root the files go to; a second one is
    // added only when another file system was found.
    std::vector<std::string> places {folder.path()};
    // From there the kernel refuses the copy, and the bytes pass through the installer.
    if (!other.empty()) {
        elsewhere = std::make_unique<TemporaryFolder>("pelindor-test", other);
        places.push_back(elsewhere->path());
    }
    for (const std::string& place : places) {
        SCOPED_TRACE(place);
        // Both the tree and the database start afresh for each place, so leftovers of the previous
        // round cannot satisfy the checks below.
        std::filesystem::remove_all(root());
        std::filesystem::remove(database());
        // Cut in the middle of the large file: it is not installed, the package stays.
        {
            CapturingDiagnostics diagnostics;
            const std::string cut = place + "/cut.hpk";
            // The large file has 8391609 bytes, and half of that, 4195804, is cut off the end.
            // About 4 MiB of it remain, so the installer meets the end only after a good part of
            // the file.
            TemporaryFolder::write(cut, whole.substr(0, whole.size() - large.size() / 2));
            BaseRef<MapPackage> package = install(cut);
            EXPECT_TRUE(std::filesystem::exists(cut));
            EXPECT_EQ(texts(package->installedFiles()), (std::vector<std::string> {root() + "/M/1/small.png"}));
            // Neither a part of large.dem nor its folder M/2 is left behind.
            EXPECT_EQ(treeBelow(root()), (std::set<std::string> {"M", "M/1", "M/1/small.png"}));
            std::filesystem::remove(cut);
        }
        const std::string path = place + "/m.hpk";
        TemporaryFolder::write(path, whole);
        BaseRef<MapPackage> package = install(path);
        // The complete package is deleted after its install, also when it lies on the other file
        // system.
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(texts(package->installedFiles()),
                  (std::vector<std::string> {root() + "/M/1/small.png", root() + "/M/2/large.dem"}));
        EXPECT_EQ(TemporaryFolder::read(root() + "/M/1/small.png"), "small tile");
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings of over 8 MiB on
        // a mismatch.
        EXPECT_TRUE(TemporaryFolder::read(root() + "/M/2/large.dem") == large);
    }
    // The skip comes last so that the checks within one file system have already run.
    if (other.empty())
        GTEST_SKIP() << "no second file system: only the copy within one was tried";
}

TEST_F(MapPackageTest, APackageWithAFileThatCannotBeWrittenStays)
{
    // A folder where the package puts a file.
    std::filesystem::create_directories(root() + "/M/1/blocked.png");
    PackageWriter writer("M", "S");
    // The file that cannot be written comes first, so the tile after it shows that unpacking goes
    // on past a failure.
    writer.addFile("1", "blocked.png", "cannot go");
    writer.addFile("1", "t.png", "tile");
    const std::string path = packageFile("m.hpk", writer.bytes());
    CapturingDiagnostics diagnostics;
    BaseRef<MapPackage> package = install(path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_directory(root() + "/M/1/blocked.png"));
    EXPECT_EQ(texts(package->installedFiles()), (std::vector<std::string> {root() + "/M/1/t.png"}));
    // The blocked file has no row, so a later deletePackage will not try to remove the folder that
    // stands in its place.
    EXPECT_EQ(rows(), (std::vector<Row> {{"M", "S", "/M/1/t.png"}}));
    EXPECT_NE(diagnostics.text().find("not installed whole"), std::string::npos) << diagnostics.text();
    // The full listing also shows that no temporary file stays behind after the failed write.
    EXPECT_EQ(treeBelow(root()),
              (std::set<std::string> {"M", "M/1", "M/1/blocked.png", "M/1/t.png"}));
}

TEST_F(MapPackageTest, APackageWithoutBothNamesInstallsNothing)
{
    // The content is a sound file item, so in the first three cases the header alone is the reason
    // for refusing the package.
    const std::string content = PackageWriter::fileItem("1", "t.png", "tile");
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no sub package", PackageWriter::dictionary({{"main_package", "M"}}) + PackageWriter::array({content})},
        {"no main package", PackageWriter::dictionary({{"sub_package", "S"}}) + PackageWriter::array({content})},
        {"no header", PackageWriter::array({content})},
        {"no bytes", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturingDiagnostics diagnostics;
        const std::string path = packageFile("bad.hpk", c.bytes);
        BaseRef<MapPackage> package = install(path);
        // Neither name is taken unless both are there: the case without a sub package does name
        // "M", yet mainPackage() stays null.
        EXPECT_EQ(package->mainPackage(), nullptr);
        EXPECT_TRUE(std::filesystem::exists(path));
        // There is no InstalledMaps.db either, so the package is refused before beginUnpacking
        // opens, and thereby creates, the database.
        EXPECT_EQ(tree(), (std::set<std::string> {"bad.hpk"}));
        EXPECT_NE(diagnostics.text().find("names no main and sub package"), std::string::npos);
    }
    // A missing package file is no package, and no news.
    CapturingDiagnostics diagnostics;
    (void)install(at("missing.hpk"));
    EXPECT_EQ(diagnostics.text(), "");
    EXPECT_EQ(tree(), (std::set<std::string> {"bad.hpk"}));
}

// Names a package may not use for its files, next to one it may: the
// refused file is skipped and reported, and the rest installs.
TEST_F(MapPackageTest, FilesNamedOutsideTheFolderAreSkipped)
{
    // Two entries give a length, 7 and 6, so that the string keeps the NUL byte inside it. Without
    // the length it would stop there and leave "a" or "t", which are acceptable names.
    struct Case {
        std::string context;
        std::string name;
    } cases[] = {
        {"../x", "t.png"},
        {"/etc", "t.png"},
        {"a/../../b", "t.png"},
        {"..", "t.png"},
        {std::string("a\0/../b", 7), "t.png"},
        {"a", ".."},
        {"a", "."},
        {"a", ""},
        {"a", "../t.png"},
        {"a", "b/t.png"},
        {"a", std::string("t\0.png", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context + " | " + c.name);
        TemporaryFolder scratch("hostile", folder.path());
        PackageWriter writer("M", "S");
        writer.addFile(c.context, c.name, "evil");
        writer.addFile("ok", "t.png", "good");
        TemporaryFolder::write(scratch.file("p.hpk"), writer.bytes());

        CapturingDiagnostics diagnostics;
        // The root lies two levels down in the scratch folder, so a file that climbed out by
        // "../x" or "a/../../b" would still land where the tree comparison below sees it.
        BaseRef<MapPackage> package = adoptRef(new MapPackage());
        package->setRootFolder(baseString(scratch.file("deep/root")));
        package->setDatabasePath(baseString(scratch.file("deep/installed.db")));
        // SQLite does not create missing folders, and the database is opened before the first file
        // is installed, so its folder must exist by now.
        std::filesystem::create_directories(scratch.file("deep"));
        package->install(baseString(scratch.file("p.hpk")));

        // The folder "a" is missing, so a refused name leaves no folder behind. p.hpk is missing
        // too: a file skipped for its name does not keep the package, unlike one that cannot be
        // written.
        EXPECT_EQ(treeBelow(scratch.path()),
                  (std::set<std::string> {"deep", "deep/installed.db", "deep/root", "deep/root/M", "deep/root/M/ok",
                                          "deep/root/M/ok/t.png"}));
        EXPECT_EQ(texts(package->installedFiles()), (std::vector<std::string> {scratch.file("deep/root/M/ok/t.png")}));
        EXPECT_NE(diagnostics.text(Diagnostics::Level::error, "pelindor.store").find("outside"), std::string::npos);
    }
    // The case with the context "/etc" would write outside the scratch folder, where the tree
    // comparison cannot see it.
    EXPECT_FALSE(std::filesystem::exists("/etc/t.png"));
}

TEST_F(MapPackageTest, AFileItemsFolderIsNormalised)
{
    PackageWriter writer("M", "S");
    writer.addFile("./a//b/", "t.png", "tile");
    BaseRef<MapPackage> package = install(packageFile("m.hpk", writer.bytes()));
    EXPECT_EQ(texts(package->installedFiles()), (std::vector<std::string> {root() + "/M/a/b/t.png"}));
    // The row holds the normalised path, as it must: removeTile refuses a tile with an empty or
    // dot component, so a row with the raw folder could never be deleted from disk.
    EXPECT_EQ(rows(), (std::vector<Row> {{"M", "S", "/M/a/b/t.png"}}));
}

TEST_F(MapPackageTest, AMainPackageThatIsNoFolderNameInstallsNothing)
{
    // The last name has a length of 3 to keep its NUL byte; cut there it would read "M" and pass
    // as a folder name.
    for (const std::string& main : std::vector<std::string> {"..", ".", "", "a/b", "/", std::string("M\0x", 3)}) {
        SCOPED_TRACE(main);
        TemporaryFolder scratch("hostile", folder.path());
        PackageWriter writer(main, "S");
        writer.addFile("", "t.png", "evil");
        TemporaryFolder::write(scratch.file("p.hpk"), writer.bytes());
        CapturingDiagnostics diagnostics;
        BaseRef<MapPackage> package = adoptRef(new MapPackage());
        package->setRootFolder(baseString(scratch.file("root")));
        package->install(baseString(scratch.file("p.hpk")));
        // Not even the root folder is made, and the package file stays where it was.
        EXPECT_EQ(treeBelow(scratch.path()), (std::set<std::string> {"p.hpk"}));
        EXPECT_NE(diagnostics.text().find("is no folder name"), std::string::npos);
    }
}

// Tiles recorded in the database are paths too: one that leads out of its
// main package's folder is not deleted.
TEST_F(MapPackageTest, ARecordedTileOutsideItsFolderIsNotDeleted)
{
    PackageWriter writer("M", "S");
    writer.addFile("1", "t.png", "tile");
    (void)install(packageFile("m.hpk", writer.bytes()));
    TemporaryFolder::write(at("victim"), "keep me");
    // This one lies inside the root but not inside M, so staying below the root is not enough for
    // a tile to be deleted.
    TemporaryFolder::write(root() + "/Other", "keep me too");
    // Its name cut at the NUL byte ("/M/keep\0/x") is a file of another sub package.
    TemporaryFolder::write(root() + "/M/keep", "keep me as well");
    {
        BaseRef<SQLWrapper> wrapper = adoptRef(new SQLWrapper(baseString(database()), 0x2, nullptr));
        ASSERT_TRUE(wrapper->open());
        // Each row fails a different way. "/Other" and "M/1/t.png" lack the prefix "/M/"; the two
        // victim paths and "/M//1/t.png" have it but are not normal paths; the NULL is no string
        // at all. The last one also starts with "/M/", and if it were accepted, formatting it with
        // %s would stop at the NUL byte and name the file root/M/keep.
        ASSERT_TRUE(wrapper->exec("INSERT INTO registeredtiles (package_id,subpackage_id,tile_id) VALUES "
                                  "('M','S','/M/../../victim'), ('M','S','/M/1/../../../victim'), "
                                  "('M','S','/Other'), ('M','S','M/1/t.png'), ('M','S','/M//1/t.png'), "
                                  "('M','S',NULL), ('M','S',CAST(X'2F4D2F6B656570002F78' AS TEXT))",
                                  nullptr));
    }
    CapturingDiagnostics diagnostics;
    deletePackage("M", "S");
    EXPECT_EQ(TemporaryFolder::read(at("victim")), "keep me");
    EXPECT_EQ(TemporaryFolder::read(root() + "/Other"), "keep me too");
    EXPECT_EQ(TemporaryFolder::read(root() + "/M/keep"), "keep me as well");
    // The sound tile went all the same.
    EXPECT_FALSE(std::filesystem::exists(root() + "/M/1"));
    // The refused rows are gone as well, because deletePackage deletes the sub package's rows
    // before it looks at any single tile.
    EXPECT_TRUE(rows().empty());
    EXPECT_NE(diagnostics.text().find("/M/../../victim"), std::string::npos) << diagnostics.text();
}

TEST_F(MapPackageTest, TheSqliteToolReadsTheDatabase)
{
    // The shell returns 0 only when it finds the tool, so a machine without it skips the test
    // instead of failing.
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the sqlite3 command line tool is not installed";
    PackageWriter writer("Pilot's maps", "Sub");
    writer.addFile("7", "t.png", "tile");
    (void)install(packageFile("m.hpk", writer.bytes()));
    const std::string output =
        ShellCommand::outputOf("sqlite3 '" + database() + "' \"SELECT package_id, subpackage_id, tile_id FROM registeredtiles\"");
    // The tool's default output puts "|" between columns and ends each row with a newline. Reading
    // the row from another process also proves that it was committed.
    EXPECT_EQ(output, "Pilot's maps|Sub|/Pilot's maps/7/t.png\n");
}

using ChartPackageTest = MapPackageTest;

TEST_F(ChartPackageTest, AChartPackageReplacesTheFilesItHoldsInAnExistingFolder)
{
    std::filesystem::create_directories(at("charts/vac"));
    // The old text is longer than its replacement, so writing over it without cutting the file to
    // its new length would leave a tail that the read below catches.
    TemporaryFolder::write(at("charts/vac/LFPG.pdf"), "old chart, longer than the new one");
    TemporaryFolder::write(at("charts/vac/LFPO.pdf"), "other chart");
    PackageWriter writer("France", "VAC");
    writer.addFile("vac", "LFPG.pdf", "new chart");
    writer.addFile("iac/LFPG", "ILS 09.pdf", "approach");
    const std::string path = packageFile("charts.cpk", writer.bytes());

    BaseRef<ChartPackage> package = adoptRef(new ChartPackage());
    package->setDestinationFolder(baseString(at("charts")));
    package->install(baseString(path));
    // The main package is read from the header but appears in none of the paths below: chart files
    // go straight into the destination folder, without a folder named after the package.
    EXPECT_EQ(textOf(package->mainPackage()), "France");
    EXPECT_EQ(TemporaryFolder::read(at("charts/vac/LFPG.pdf")), "new chart");
    EXPECT_EQ(TemporaryFolder::read(at("charts/vac/LFPO.pdf")), "other chart");
    EXPECT_EQ(TemporaryFolder::read(at("charts/iac/LFPG/ILS 09.pdf")), "approach");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(tree(), (std::set<std::string> {"charts", "charts/vac", "charts/vac/LFPG.pdf", "charts/vac/LFPO.pdf",
                                              "charts/iac", "charts/iac/LFPG", "charts/iac/LFPG/ILS 09.pdf"}));
}

TEST_F(ChartPackageTest, AChartPackageSkipsFilesNamedOutsideItsFolder)
{
    PackageWriter writer("France", "VAC");
    writer.addFile("../escaped", "x.pdf", "evil");
    writer.addFile("vac", "LFPG.pdf", "chart");
    CapturingDiagnostics diagnostics;
    BaseRef<ChartPackage> package = adoptRef(new ChartPackage());
    package->setDestinationFolder(baseString(at("charts")));
    package->install(baseString(packageFile("charts.cpk", writer.bytes())));
    // A file that followed "../escaped" would land beside "charts" in the test's folder, which
    // this listing covers.
    EXPECT_EQ(tree(), (std::set<std::string> {"charts", "charts/vac", "charts/vac/LFPG.pdf"}));
    EXPECT_NE(diagnostics.text().find("\"x.pdf\" in \"../escaped\""), std::string::npos) << diagnostics.text();
}

// A folder link that already lies in the target is never followed out of
// it: a file whose folder goes through one is skipped, the rest installs, and
// nothing lands beside the storage folder.
TEST_F(ChartPackageTest, FolderLinksInTheTargetAreNotFollowedOutOfIt)
{
    // A relative target is resolved from the folder that holds the link. From maps/demo,
    // "../../outside" climbs to the scratch folder, and from maps or charts "../outside" does the
    // same, so each link leads to one folder outside the target.
    struct Case {
        const char* what;
        bool chart;
        std::string link;     // below the test's folder
        std::string target;   // what the link holds
        std::string context;  // of the file item the link catches
        std::set<std::string> installed;
    } cases[] = {
        {"map, a folder of the package", false, "maps/demo/linkdir", "../../outside", "linkdir", {"maps/demo/ok/t.png"}},
        {"map, deeper below the link", false, "maps/demo/linkdir", "../../outside", "linkdir/deeper",
         {"maps/demo/ok/t.png"}},
        {"map, the package's own folder", false, "maps/demo", "../outside", "", {}},
        {"chart, a folder of the package", true, "charts/vac", "../outside", "vac", {"charts/ok/t.png"}},
        {"chart, an absolute link", true, "charts/vac", "", "vac/LSGG", {"charts/ok/t.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder scratch("linked", folder.path());
        std::filesystem::create_directories(scratch.file("outside"));
        // Only the parent is made beforehand; the link itself must not exist yet or creating it
        // would fail.
        std::filesystem::create_directories(std::filesystem::path(scratch.file(c.link)).parent_path());
        // A case that gives no target gets the absolute path of the outside folder instead.
        std::filesystem::create_directory_symlink(c.target.empty() ? scratch.file("outside") : c.target,
                                                  scratch.file(c.link));
        PackageWriter writer("demo", "S");
        writer.addFile(c.context, "evil.png", "evil");
        // A sound file follows the caught one, to show whether the rest of the package still
        // installs.
        writer.addFile("ok", "t.png", "good");
        TemporaryFolder::write(scratch.file("p.pkg"), writer.bytes());

        CapturingDiagnostics diagnostics;
        if (c.chart) {
            BaseRef<ChartPackage> package = adoptRef(new ChartPackage());
            package->setDestinationFolder(baseString(scratch.file("charts")));
            package->install(baseString(scratch.file("p.pkg")));
        } else {
            BaseRef<MapPackage> package = adoptRef(new MapPackage());
            package->setRootFolder(baseString(scratch.file("maps")));
            package->install(baseString(scratch.file("p.pkg")));
        }

        EXPECT_TRUE(std::filesystem::is_empty(scratch.file("outside")));
        // Only names ending in .png are gathered, so the links, folders and package file do not
        // enter the comparison.
        std::set<std::string> installed;
        for (const std::string& entry : treeBelow(scratch.path()))
            if (entry.ends_with(".png"))
                installed.insert(entry);
        // When maps/demo itself is the link, the set is empty: beginUnpacking refuses the whole
        // package, so even the sound file is not installed. In the other cases only the file
        // behind the link is skipped.
        EXPECT_EQ(installed, c.installed);
        EXPECT_NE(diagnostics.text(Diagnostics::Level::error, "pelindor.store").find("link"), std::string::npos)
            << diagnostics.text();
    }
}

}  // namespace
