/*
 * Checks the two helpers: how a path is joined from its attributes, and that rows added to a real
 * SQLite file are found again by exactly that path. The second test creates its database in a
 * temporary folder and reads each row back through a bound query.
 */
#include "qlx/package/PackageIndexDatabase.h"

#include <gtest/gtest.h>

#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// SQLite's open flags.
constexpr int32_t kReadWriteCreate = 0x6;

}  // namespace

TEST(PackageIndexDatabase, TheStoredPathJoinsContextAndNameWithOneSlash)
{
    BaseAutoreleasePool pool;
    const struct {
        const char* context;  // null: no "fa_ctx"
        const char* name;     // null: a number as "fa_name"
        const char* path;     // null: no path
    } cases[] = {
        {"/8/46", "4_8.25_46.75.png", "/8/46/4_8.25_46.75.png"},
        {"/8/46/", "a.png", "/8/46/a.png"},
        {"", "credit.txt", "/credit.txt"},
        {nullptr, "credit.txt", "/credit.txt"},
        {"/8", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // A new dictionary for each case, so that no attribute is left over from the one before.
        auto* attributes = new (0) BaseDictionary();
        if (c.context)
            attributes->setCStringForCStringKey(c.context, "fa_ctx");
        if (c.name)
            attributes->setCStringForCStringKey(c.name, "fa_name");
        else
            attributes->setObjectForCStringKey(new (0) BaseNumber(7), "fa_name");
        BaseString* path = PackageIndexDatabase::storedPath(attributes);
        if (c.path)
            EXPECT_EQ(textOf(path), c.path) << (c.context ? c.context : "(none)");
        else
            EXPECT_EQ(path, nullptr);
    }
}

TEST(PackageIndexDatabase, RowsAreFoundByTheirPathWhateverCharactersItHolds)
{
    BaseAutoreleasePool pool;
    // Declared before the database, so it is destroyed after it and the file is closed first.
    TemporaryFolder folder;
    // The schema goes in with the constructor, so the table is there before the first insert.
    BaseRef<SQLWrapper> database = adoptRef(new SQLWrapper(baseString(folder.file("index.pidx")),
                                                           kReadWriteCreate | SQLWrapper::kOpenAtConstruction,
                                                           PackageIndexDatabase::kSchema));
    ASSERT_NE(database->handle(), nullptr);
    // The quotes in the last two would end a text literal if the paths were pasted into the
    // statement.
    const char* const paths[] = {"/8/46/plain.png", "/l'aiguille/x.png", "/a\");DROP TABLE files;--/y.png"};
    int64_t offset = 100;
    for (const char* path : paths)
        ASSERT_TRUE(PackageIndexDatabase::addEntry(database.get(), path, offset += 10, 3)) << path;
    // Starts again so that the loop below expects the same offsets, 110, 120 and 130.
    offset = 100;
    for (const char* path : paths) {
        // Neither value is ever stored, so a column that was not filled in shows up.
        int64_t found = -1, size = -1;
        // The path goes in; the other two receive the selected columns.
        SQLTypedArgument arguments[] = {SQLTypedArgument::cString(path), SQLTypedArgument::into(&found),
                                        SQLTypedArgument::into(&size)};
        ASSERT_TRUE(database->query("SELECT fo_pk,fa_size FROM files WHERE filepath=?;", "T:LL", arguments, 3))
            << path;
        EXPECT_EQ(found, offset += 10) << path;
        EXPECT_EQ(size, 3);
    }
    EXPECT_FALSE(PackageIndexDatabase::addEntry(nullptr, "/x", 0, 0));
}
