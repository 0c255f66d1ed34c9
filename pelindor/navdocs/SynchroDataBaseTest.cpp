/*
 * Tests the synchronisation database on real temporary folders: files are written with fixed
 * dates, a database is opened in the folder, a snapshot is recorded, and the outcome is read back
 * either with the sqlite3 command or through a comparison. Comparisons need an order of calls:
 * both sides record their own snapshot, one side names the other as its peer and compares, and
 * recording the shared snapshot sets the base for the next round. The last test reaches the
 * database through a folder listing instead, with the identity reader registered for as long as
 * the client and server pair is up.
 */
#include "pelindor/navdocs/SynchroDataBase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <regex>

#include "pelindor/navdocs/SyncDecision.h"
#include "pelindor/navdocs/SyncTestSupport.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/distant/DistantTestSupport.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

// A synchronisation database with that identity in the folder.
void createDatabase(const std::string& folder, const char* identity)
{
    BaseAutoreleasePool pool;
    // Only the "general" table is made, which is enough for reading an identity but not for
    // recording a snapshot. The identity is pasted between quotes, so it must hold no apostrophe.
    const std::string script = std::string("BEGIN;\nCREATE TABLE general (version REAL, dbuuid TEXT);\n"
                                           "INSERT INTO general VALUES (0.27, '") + identity + "');\nCOMMIT;";
    auto* database = new (0) SQLWrapper(baseString((folder + "/" + SynchroDataBase::kDatabaseName).c_str()), 0x6,
                                        script.c_str());
    // A failing ASSERT leaves only this helper; the calling test goes on and then also fails on
    // the identity it expected.
    ASSERT_TRUE(database->open());
}

std::optional<std::string> identityAt(const std::string& path)
{
    BaseAutoreleasePool pool;
    BaseString* identity = SynchroDataBase::databaseUuidAtPath(baseString(path.c_str()));
    // The text belongs to the pool, so it is copied before the pool goes at the end of the
    // function. Null becomes nullopt, which keeps "no identity" apart from an empty one.
    return identity ? std::optional<std::string>(std::string(identity->view())) : std::nullopt;
}

// Each folder stands for one way a lookup can end: a readable database, no database, no folder, a
// regular file that is no database, and a directory bearing the database's name. Only the first
// yields an identity, whether the folder or the database file itself is given.
TEST(SynchroDataBaseTest, ReadsTheIdentityOfAFolderOrOfItsDatabaseFile)
{
    TemporaryFolder folder("pelindor-synchro");
    const std::string synced = folder.file("synced");
    ASSERT_EQ(::mkdir(synced.c_str(), 0700), 0);
    createDatabase(synced, "0123456789ABCDEF0123456789ABCDEF");
    ASSERT_EQ(::mkdir(folder.file("empty").c_str(), 0700), 0);
    const std::string foreign = folder.file("foreign");
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    TemporaryFolder::write(foreign + "/" + SynchroDataBase::kDatabaseName, "not a database");
    const std::string odd = folder.file("odd");
    ASSERT_EQ(::mkdir(odd.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((odd + "/" + SynchroDataBase::kDatabaseName).c_str(), 0700), 0);

    const std::map<std::string, std::optional<std::string>> cases = {
        {synced, "0123456789ABCDEF0123456789ABCDEF"},
        {synced + "/" + SynchroDataBase::kDatabaseName, "0123456789ABCDEF0123456789ABCDEF"},
        {folder.file("empty"), std::nullopt},
        {folder.file("missing"), std::nullopt},
        {foreign, std::nullopt},
        {odd, std::nullopt},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(identityAt(path), expected) << path;
}

std::string databaseFile(const TemporaryFolder& folder)
{
    return folder.file(SynchroDataBase::kDatabaseName);
}

BaseRef<SynchroDataBase> openIn(const TemporaryFolder& folder)
{
    // The null name selects the default ".Strell.db", so the file opened is the one databaseFile
    // names.
    return BaseRef<SynchroDataBase>::adopt(new SynchroDataBase(baseString(folder.path().c_str()), nullptr));
}

TEST(SynchroDataBaseTest, ANewFolderGetsAVersionedDatabaseWithARandomIdentity)
{
    SKIP_WITHOUT_COMMAND("sqlite3");
    BaseAutoreleasePool pool;
    TemporaryFolder first("pelindor-synchro"), second("pelindor-synchro");
    // An empty file counts as new.
    TemporaryFolder::write(databaseFile(second), "");
    // The constructor does the creating, and the temporary object is gone at the end of the
    // statement, before sqlite3 reads the file.
    ASSERT_TRUE(openIn(first)->isUsable());
    ASSERT_TRUE(openIn(second)->isUsable());
    const std::string identity = sqliteAnswer(databaseFile(first), "SELECT version, dbuuid FROM general");
    // sqlite3 puts "|" between columns, and regex_match must cover the whole answer, so exactly 32
    // upper-case hexadecimal digits have to follow "0.27|".
    EXPECT_TRUE(std::regex_match(identity, std::regex("0\\.27\\|[0-9A-F]{32}"))) << identity;
    // The version is the same in both answers, so they can differ only by the identity.
    EXPECT_NE(identity, sqliteAnswer(databaseFile(second), "SELECT version, dbuuid FROM general"));
    // Opening again keeps it.
    ASSERT_TRUE(openIn(first)->isUsable());
    EXPECT_EQ(sqliteAnswer(databaseFile(first), "SELECT version, dbuuid FROM general"), identity);
}

// Someone's file is never emptied: another version or a foreign file leaves
// the database unusable, and recording fails with the file as it was.
TEST(SynchroDataBaseTest, OnlyDatabasesOfThisVersionAreUsedAndNoOtherFileIsTouched)
{
    SKIP_WITHOUT_COMMAND("sqlite3");
    // The tolerance is 0.005 around 0.27: 0.274 is 0.004 away and accepted, 0.276 is 0.006 away
    // and refused, as is 0.26 at 0.01.
    struct Case {
        const char* what;
        const char* version;  // null: a foreign file
        bool usable;
    } cases[] = {
        {"within the tolerance", "0.274", true},
        {"this version", "0.27", true},
        {"a later version", "0.276", false},
        {"an earlier version", "0.26", false},
        {"a foreign file", nullptr, false},
    };
    for (const Case& c : cases) {
        BaseAutoreleasePool pool;
        TemporaryFolder folder("pelindor-synchro");
        TemporaryFolder::write(folder.file("route.nav"), "route");
        if (c.version) {
            // All four tables are made here because a file that is not empty gets no creation
            // script, and the usable cases go on to record a snapshot in them. The script is
            // passed to the shell in double quotes, so it must contain none itself.
            const std::string script = std::string("CREATE TABLE general (version REAL, dbuuid TEXT);"
                                                   "CREATE TABLE synchro (syncid INTEGER PRIMARY KEY AUTOINCREMENT,"
                                                   " date INTEGER, dbuuid TEXT, relpath TEXT);"
                                                   "CREATE TABLE files (fileid INTEGER PRIMARY KEY, filepath TEXT,"
                                                   " md5 TEXT, modifdate INTEGER, size INTEGER);"
                                                   "CREATE TABLE filelist (syncid INTEGER, fileid INTEGER);"
                                                   "INSERT INTO general VALUES (") + c.version + ", 'ABCD');";
            ASSERT_EQ(std::system(("sqlite3 '" + databaseFile(folder) + "' \"" + script + "\"").c_str()), 0);
        } else {
            TemporaryFolder::write(databaseFile(folder), "my notes, not a database");
        }
        const std::string before = TemporaryFolder::read(databaseFile(folder));
        auto database = openIn(folder);
        EXPECT_EQ(database->isUsable(), c.usable) << c.what;
        EXPECT_EQ(database->recordLocalSnapshot(baseString("")), c.usable) << c.what;
        // Lets go of the database first, so that the file is looked at after its use has ended.
        database = nullptr;
        // A refused file must be the same byte for byte. An accepted one has changed by the
        // recorded snapshot, so only its identity is compared.
        if (!c.usable)
            EXPECT_EQ(TemporaryFolder::read(databaseFile(folder)), before) << c.what;
        else
            EXPECT_EQ(sqliteAnswer(databaseFile(folder), "SELECT dbuuid FROM general"), "ABCD") << c.what;
    }
}

TEST(SynchroDataBaseTest, TheOwnSnapshotListsTheVisibleFilesAndReusesUnchangedVersions)
{
    SKIP_WITHOUT_COMMAND("sqlite3");
    BaseAutoreleasePool pool;
    TemporaryFolder folder("pelindor-synchro"), outside("pelindor-synchro-outside");
    writeFileDated(folder.file("a.nav"), "alpha", 1000);
    writeFileDated(folder.file("Sub/b.nav"), "bravo", 2000);
    writeFileDated(folder.file(".hidden"), "h", 1000);
    writeFileDated(folder.file(".Hidden/c.nav"), "c", 1000);
    // The journal's name starts with a dot too, so it must stay out of the listing like the hidden
    // files.
    writeFileDated(folder.file(std::string(SynchroDataBase::kDatabaseName) + "-journal"), "j", 1000);
    writeFileDated(outside.file("secret.txt"), "secret", 1000);
    // Both links lead to a folder outside the synchronised one. Following either would list
    // "secret.txt", so a count of 2 also shows that links are left out.
    std::filesystem::create_directory_symlink(outside.path(), folder.file("link"));
    std::filesystem::create_symlink(outside.file("secret.txt"), folder.file("secret.txt"));

    auto database = openIn(folder);
    ASSERT_TRUE(database->recordLocalSnapshot(baseString("")));
    EXPECT_EQ(database->fileCount(), 2);
    // The natural joins match on the shared column names, fileid and then syncid. The condition on
    // dbuuid keeps the folder's own snapshot, since shared ones lie in the same tables.
    const std::string own = "SELECT filepath, md5, modifdate, size FROM files NATURAL JOIN filelist NATURAL JOIN "
                            "synchro WHERE synchro.dbuuid=(SELECT dbuuid FROM general) ORDER BY filepath";
    const std::string first = sqliteAnswer(databaseFile(folder), own);
    // The order is by bytes, so the capital S of "Sub/b.nav" comes before "a.nav".
    EXPECT_EQ(first, "Sub/b.nav|" + std::string("fd9ab41e47a9ef4f6477a8a000bf404f") + "|2000|5\n" +
                         "a.nav|2c1743a391305fbf367df8e4f069f9f9|1000|5");

    // Again without changes: a new snapshot over the same rows.
    ASSERT_TRUE(database->recordLocalSnapshot(baseString("")));
    EXPECT_EQ(sqliteAnswer(databaseFile(folder), own), first);
    EXPECT_EQ(sqliteAnswer(databaseFile(folder), "SELECT count(*) FROM files"), "2");
    // The earlier own snapshot is replaced, not kept beside the new one.
    EXPECT_EQ(sqliteAnswer(databaseFile(folder), "SELECT count(*) FROM synchro"), "1");

    // Touched with the same content: a new row with the same digest.
    writeFileDated(folder.file("a.nav"), "alpha", 3000);
    ASSERT_TRUE(database->recordLocalSnapshot(baseString("")));
    EXPECT_EQ(sqliteAnswer(databaseFile(folder), "SELECT modifdate FROM files WHERE md5="
                                                 "'2c1743a391305fbf367df8e4f069f9f9' ORDER BY modifdate"),
              "1000\n3000");
    // The row dated 1000 remains in "files", but the snapshot links only the current version of
    // each of the two files.
    EXPECT_EQ(sqliteAnswer(databaseFile(folder), "SELECT count(*) FROM filelist"), "2");
}

// Many new versions at once, some folders deep, beside versions already
// known: each row carries the digest of its own file's content.
TEST(SynchroDataBaseTest, EveryNewVersionIsRecordedWithTheDigestOfItsOwnContent)
{
    SKIP_WITHOUT_COMMAND("sqlite3");
    BaseAutoreleasePool pool;
    TemporaryFolder folder("pelindor-synchro-many");
    std::map<std::string, std::string> contents;
    const auto writeFiles = [&](int from, int to) {
        for (int index = from; index < to; ++index) {
            // Every third file lies at the top and the others in Sub0 to Sub3: index 6 gives
            // "file6.nav", index 7 gives "Sub3/file7.nav".
            const std::string path = (index % 3 ? "Sub" + std::to_string(index % 4) + "/" : std::string()) + "file" +
                                     std::to_string(index) + ".nav";
            // Length and content differ for each index, so a digest stored with the wrong file
            // shows up. Index 2 gives 1995 times "c" and then "2"; index 59 gives 58824 letters
            // before its number.
            contents[path] = std::string(size_t(index) * 997 + 1, char('a' + index % 26)) + std::to_string(index);
            writeFileDated(folder.file(path), contents[path], 1000 + index);
        }
    };
    writeFiles(0, 10);
    auto database = openIn(folder);
    ASSERT_TRUE(database->recordLocalSnapshot(baseString("")));
    // The second recording meets 50 new files beside 10 whose versions already have rows.
    writeFiles(10, 60);
    ASSERT_TRUE(database->recordLocalSnapshot(baseString("")));
    EXPECT_EQ(database->fileCount(), 60);

    std::string expected;
    // The map iterates in byte order of the paths, which matches the ORDER BY of the query below.
    for (const auto& [path, content] : contents)
        expected += path + "|" + std::string(BaseMD5::md5OfString(baseString(content.c_str()))->view()) + "\n";
    expected.pop_back();
    EXPECT_EQ(sqliteAnswer(databaseFile(folder), "SELECT filepath, md5 FROM files NATURAL JOIN filelist ORDER BY filepath"),
              expected);
    EXPECT_EQ(sqliteAnswer(databaseFile(folder), "SELECT count(*) FROM files"), "60");
}

// Two folders synchronised at the database level: the shared snapshot
// recorded after a first comparison is what the next comparison starts from.
TEST(SynchroDataBaseTest, ComparesAgainstTheLastSharedSnapshot)
{
    BaseAutoreleasePool pool;
    TemporaryFolder local("pelindor-synchro-local"), remote("pelindor-synchro-remote");
    writeFileDated(local.file("kept.txt"), "same", 1000);
    writeFileDated(remote.file("kept.txt"), "same", 1000);
    writeFileDated(local.file("gone.txt"), "old", 1000);
    writeFileDated(remote.file("gone.txt"), "old", 1000);
    writeFileDated(local.file("mine.txt"), "mine", 1000);
    auto localBase = openIn(local);
    auto remoteBase = openIn(remote);
    // Without an own snapshot on either side compareListings returns nothing, so both are recorded
    // first.
    ASSERT_TRUE(remoteBase->recordLocalSnapshot(baseString("")));
    ASSERT_TRUE(localBase->recordLocalSnapshot(baseString("")));
    localBase->setPeer(baseString(databaseFile(remote).c_str()), baseString(""), baseString(""));
    std::optional<SynchroDataBase::Comparison> rows = localBase->compareListings();
    ASSERT_TRUE(rows);
    SynchroDataBase::Split split = SynchroDataBase::splitComparison(*rows);
    // With no shared snapshot yet, a file on one side only counts as new and is sent, while the
    // files equal on both sides need nothing.
    EXPECT_EQ(split.send, std::vector<std::string>{"mine.txt"});
    EXPECT_EQ(split.bytesToSend, 4);
    EXPECT_TRUE(split.receive.empty() && split.deleteLocally.empty() && split.deleteRemotely.empty());
    ASSERT_TRUE(localBase->recordSharedSnapshot(*rows));
    // What the transfer would have done.
    writeFileDated(remote.file("mine.txt"), "mine", 1000);

    // The remote side deletes a file it shares; the local side changes one.
    std::filesystem::remove(remote.file("gone.txt"));
    writeFileDated(local.file("kept.txt"), "changed", 2000);
    ASSERT_TRUE(remoteBase->recordLocalSnapshot(baseString("")));
    ASSERT_TRUE(localBase->recordLocalSnapshot(baseString("")));
    rows = localBase->compareListings();
    ASSERT_TRUE(rows);
    split = SynchroDataBase::splitComparison(*rows);
    // "gone.txt" is now on the local side only, as "mine.txt" was before, but the shared snapshot
    // lists it. Its absence is therefore a remote deletion and not a new local file.
    EXPECT_EQ(split.deleteLocally, std::vector<std::string>{"gone.txt"});
    EXPECT_EQ(split.send, std::vector<std::string>{"kept.txt"});
    // Only "kept.txt" is sent, and its new content "changed" has 7 bytes.
    EXPECT_EQ(split.bytesToSend, 7);
}

TEST(SynchroDataBaseTest, NoComparisonWithoutAUsablePeerOfAnotherIdentity)
{
    BaseAutoreleasePool pool;
    TemporaryFolder local("pelindor-synchro-local"), copy("pelindor-synchro-copy");
    writeFileDated(local.file("a.txt"), "a", 1000);
    auto localBase = openIn(local);
    ASSERT_TRUE(localBase->recordLocalSnapshot(baseString("")));
    // Copying the file copies its identity, so the peer looks like the same database.
    std::filesystem::copy_file(databaseFile(local), databaseFile(copy));
    TemporaryFolder::write(copy.file("foreign.db"), "not a database");
    const struct {
        const char* what;
        std::string peer;
    } cases[] = {
        {"the same identity", databaseFile(copy)},
        {"a foreign file", copy.file("foreign.db")},
        {"a missing file", copy.file("missing.db")},
    };
    for (const auto& c : cases) {
        localBase->setPeer(baseString(c.peer.c_str()), baseString(""), baseString(""));
        // This checks that no result came back at all; a comparison with no rows would still fail
        // here.
        EXPECT_FALSE(localBase->compareListings()) << c.what;
    }
}

class SynchroListingTest : public DistantPair {
protected:
    void SetUp() override
    {
        // The reader is registered for the whole class, not for one listing, so it is set before
        // the pair starts and reset after the pair has stopped; otherwise it would stay in place
        // for later tests.
        DistantDirectoryContentTransaction::setFolderIdentifierReader(SynchroDataBase::databaseUuidAtPath);
        DistantPair::SetUp();
    }
    void TearDown() override
    {
        DistantPair::TearDown();
        DistantDirectoryContentTransaction::setFolderIdentifierReader(nullptr);
    }
};

TEST_F(SynchroListingTest, AFolderListingReportsTheIdentityOfEachSynchronisedSubFolder)
{
    ASSERT_EQ(::mkdir(serverRoot.file("maps").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(serverRoot.file("routes").c_str(), 0700), 0);
    createDatabase(serverRoot.file("maps"), "AAAABBBBCCCCDDDDEEEEFFFF00001111");
    auto listing =
        BaseRef<DistantDirectoryContentTransaction>::adopt(new DistantDirectoryContentTransaction(baseString("/")));
    ASSERT_TRUE(run(listing.get()));
    ASSERT_NE(listing->objectForCStringKey("pathsList"), nullptr);
    // A sub-folder without a database is still listed, and its missing identity shows as "-".
    const std::map<std::string, std::string> identities = listedEntries(listing.get(), "sync_uuid");
    EXPECT_EQ(identities,
              (std::map<std::string, std::string>{{"maps", "AAAABBBBCCCCDDDDEEEEFFFF00001111"}, {"routes", "-"}}));
}

}  // namespace
