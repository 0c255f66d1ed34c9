#include "pelindor/navdocs/SynchroDataBase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <optional>

#include "qlx/distant/DistantTestSupport.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

// A synchronisation database with that identity in the folder.
void createDatabase(const std::string& folder, const char* identity)
{
    BaseAutoreleasePool pool;
    const std::string script = std::string("BEGIN;\nCREATE TABLE general (version REAL, dbuuid TEXT);\n"
                                           "INSERT INTO general VALUES (0.27, '") + identity + "');\nCOMMIT;";
    auto* database = new (0) SQLWrapper(baseString((folder + "/" + SynchroDataBase::kDatabaseName).c_str()), 0x6,
                                        script.c_str());
    ASSERT_TRUE(database->open());
}

std::optional<std::string> identityAt(const std::string& path)
{
    BaseAutoreleasePool pool;
    BaseString* identity = SynchroDataBase::databaseUuidAtPath(baseString(path.c_str()));
    return identity ? std::optional<std::string>(std::string(identity->view())) : std::nullopt;
}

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

class SynchroListingTest : public DistantPair {
protected:
    void SetUp() override
    {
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
    const std::map<std::string, std::string> identities = listedEntries(listing.get(), "sync_uuid");
    EXPECT_EQ(identities,
              (std::map<std::string, std::string>{{"maps", "AAAABBBBCCCCDDDDEEEEFFFF00001111"}, {"routes", "-"}}));
}

}  // namespace
