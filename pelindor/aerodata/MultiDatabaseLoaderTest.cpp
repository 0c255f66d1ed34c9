#include "pelindor/aerodata/MultiDatabaseLoader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

// A loader over the databases of one folder, as a concrete loader opens its
// kind's files.
class FolderLoader : public MultiDatabaseLoader {
public:
    explicit FolderLoader(std::string folder) : folder_(std::move(folder)) { reloadSources(); }
    ~FolderLoader() override { stopObserving(); }
    int changes = 0;

protected:
    void reloadSources() override
    {
        for (const char* name : {"a.db", "b.db"})
            addDatabaseAtPath(BaseString::stringWithCString((folder_ + "/" + name).c_str()));
    }
    void sourcesChanged() override { ++changes; }

private:
    std::string folder_;
};

class MultiDatabaseLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        create("a.db", "BEGIN; CREATE TABLE points (name TEXT); INSERT INTO points VALUES ('LSGG'); COMMIT;");
        create("b.db", "BEGIN; CREATE TABLE points (name TEXT); INSERT INTO points VALUES ('LFSB'), ('EDDF'); "
                       "CREATE TABLE extra (x TEXT); INSERT INTO extra VALUES ('only b'); COMMIT;");
    }
    void create(const char* name, const char* sql)
    {
        BaseAutoreleasePool pool;
        BaseRef<SQLWrapper> database = adoptRef(
            new SQLWrapper(BaseString::stringWithCString((folder_ + "/" + name).c_str()), 0x6, sql));
        ASSERT_TRUE(database->open());
    }
    static std::string names(BaseArray* rows, const char* column)
    {
        std::string text;
        for (uint32_t i = 0; i < rows->count(); ++i)
            text += std::string(static_cast<BaseDictionary*>(rows->objectAtIndex(i))->stringForCStringKey(column, nullptr)->view()) + " ";
        return text;
    }
    TemporaryFolder temporary_{"pelindor-loader"};
    const std::string folder_ = temporary_.path();
};

TEST_F(MultiDatabaseLoaderTest, QueriesEveryDatabaseInOrder)
{
    BaseAutoreleasePool pool;
    BaseRef<FolderLoader> loader = adoptRef(new FolderLoader(folder_));
    EXPECT_EQ(loader->databaseCount(), 2);
    EXPECT_EQ(loader->changes, 2);
    EXPECT_FALSE(loader->addDatabaseAtPath(BaseString::stringWithCString((folder_ + "/missing.db").c_str())));
    EXPECT_EQ(loader->databaseCount(), 2);

    auto* rows = new (0) BaseArray();
    loader->queryAllDatabases("SELECT name FROM points ORDER BY name;", rows);
    EXPECT_EQ(names(rows, "name"), "LSGG EDDF LFSB ");
    // Failing on the first database leaves the rows of the second.
    auto* extra = new (0) BaseArray();
    loader->queryAllDatabases("SELECT x FROM extra;", extra);
    EXPECT_EQ(names(extra, "x"), "only b ");
    // Read-only: nothing can be written through the loader.
    auto* none = new (0) BaseArray();
    loader->queryAllDatabases("INSERT INTO points VALUES ('XXXX');", none);
    loader->queryAllDatabases("SELECT name FROM points WHERE name = 'XXXX';", none);
    EXPECT_EQ(none->count(), 0u);

    // Bound values reach every database and stay values.
    auto* parameters = new (0) BaseArray();
    parameters->addObject(BaseString::stringWithCString("L%"));
    auto* bound = new (0) BaseArray();
    loader->queryAllDatabases("SELECT name FROM points WHERE name LIKE ? ORDER BY name;", parameters, bound);
    EXPECT_EQ(names(bound, "name"), "LSGG LFSB ");
}

TEST_F(MultiDatabaseLoaderTest, BoundParametersStayValues)
{
    BaseAutoreleasePool pool;
    create("c.db", "BEGIN; CREATE TABLE points (name TEXT, elevation REAL); INSERT INTO points VALUES ('O''Hare', "
                   "668), ('LSZH', NULL); COMMIT;");
    BaseRef<FolderLoader> loader = adoptRef(new FolderLoader(folder_));
    ASSERT_TRUE(loader->addDatabaseAtPath(BaseString::stringWithCString((folder_ + "/c.db").c_str())));
    struct Case {
        const char* parameter;
        const char* names;
    };
    const Case cases[] = {{"O'Hare", "O'Hare "}, {"LSGG' OR '1'='1", ""}, {"EDDF", "EDDF "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        auto* parameters = new (0) BaseArray();
        parameters->addObject(BaseString::stringWithCString(c.parameter));
        auto* rows = new (0) BaseArray();
        loader->queryAllDatabases("SELECT name FROM points WHERE name = ?;", parameters, rows);
        EXPECT_EQ(names(rows, "name"), c.names);
    }
    // Every column under its name, a NULL column left out; a database without
    // the column adds nothing.
    auto* rows = new (0) BaseArray();
    loader->queryAllDatabases("SELECT name, elevation FROM points ORDER BY name;", nullptr, rows);
    ASSERT_EQ(rows->count(), 2u);
    auto* first = static_cast<BaseDictionary*>(rows->objectAtIndex(0));
    EXPECT_EQ(std::string(first->stringForCStringKey("name", nullptr)->view()), "LSZH");
    EXPECT_EQ(first->objectForCStringKey("elevation"), nullptr);
    auto* second = static_cast<BaseDictionary*>(rows->objectAtIndex(1));
    EXPECT_EQ(std::string(second->stringForCStringKey("elevation", nullptr)->view()), "668.0");
}

TEST_F(MultiDatabaseLoaderTest, InstallerNotificationsDropAndReopenTheDatabases)
{
    BaseAutoreleasePool pool;
    BaseRef<FolderLoader> loader = adoptRef(new FolderLoader(folder_));
    NotificationCenter* center = NotificationCenter::defaultCenter();
    center->postNotification(MultiDatabaseLoader::unloadAllSourcesNotification(), nullptr, nullptr, nullptr);
    auto* rows = new (0) BaseArray();
    loader->queryAllDatabases("SELECT name FROM points;", rows);
    EXPECT_EQ(rows->count(), 0u);
    center->postNotification(MultiDatabaseLoader::reloadAllSourcesNotification(), nullptr, nullptr, nullptr);
    loader->queryAllDatabases("SELECT name FROM points;", rows);
    EXPECT_EQ(rows->count(), 3u);
    center->postNotification(BaseString::stringWithCString("something_else"), nullptr, nullptr, nullptr);
    EXPECT_EQ(loader->databaseCount(), 2);
}

} // namespace
