#include "pelindor/navdocs/PelindorDocuments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pelindor/navdocs/DocumentsIndexTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/testing/DatabaseFile.h"

namespace {

using docstest::sqlite;
using docstest::touch;

std::vector<std::string> texts(BaseArray* array)
{
    std::vector<std::string> list;
    for (BaseArray::ConstIterator it(array); it; it.next())
        list.push_back(textOf(static_cast<BaseString*>(it.object())));
    return list;
}

std::vector<std::string> column(BaseArray* rows, const char* key)
{
    std::vector<std::string> list;
    for (BaseArray::ConstIterator it(rows); it; it.next())
        list.push_back(textOf(static_cast<BaseDictionary*>(it.object())->stringForCStringKey(key, nullptr)));
    return list;
}

class PelindorDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!docstest::sqliteToolInstalled())
            GTEST_SKIP() << "sqlite3 is not installed (scripts/setup installs it)";
        touch(home.userDocuments() + "/Manuals/checklist.pdf");
        touch(home.userDocuments() + "/Manuals/SHOUTING.PDF");
        touch(home.userDocuments() + "/Manuals/.hidden.pdf");
        std::filesystem::create_directories(home.userDocuments() + "/Empty");
        touch(home.visualCharts() + "/LFPG/VAC.pdf");
        touch(home.visualCharts() + "/LFPG#2/VAC2.pdf");
        touch(home.visualCharts() + "/LSGG/G.pdf");
        touch(home.visualCharts() + "/ZZZZ/z.pdf");
        touch(home.visualCharts() + "/EPGD/e.pdf");
        touch(home.visualCharts() + "/NOPDF/readme.txt");
        touch(home.instrumentCharts() + "/LFPG/IAC.pdf");
        touch(home.userCharts() + "/LSGG/mine.pdf");
    }

    // A new index on the home's folders, once its background work is done.
    BaseRef<PelindorDocuments> indexed()
    {
        auto documents = adoptRef(new PelindorDocuments(baseString(home.database()), home.loader.get()));
        documents->registerDefaultFolders();
        EXPECT_TRUE(docstest::eventually([&] { return !documents->isIndexing(); }));
        return documents;
    }

    std::string containers()
    {
        return sqlite(home.database(), "SELECT key,name,details,section FROM containers ORDER BY key;");
    }

    // Runs a search and waits for its end.
    BaseArray* search(PelindorDocuments* documents, const std::string& text)
    {
        documents->clearChanged();
        documents->startSearch(baseString(text));
        EXPECT_TRUE(docstest::eventually([&] { return documents->hasChanged(); })) << text;
        return documents->containersInSection(0);
    }

    void pathDidChange(const std::string& path, int type)
    {
        auto* data = new (0) BaseDictionary();
        data->setObjectForCStringKey(baseString(path), "PATH_DID_CHANGE_PATH");
        data->setObjectForCStringKey(new (0) BaseNumber(type), "PATH_DID_CHANGE_EVENT_TYPE");
        NotificationCenter::defaultCenter()->postNotification(baseString("PATH_DID_CHANGE"), data, nullptr, nullptr);
    }

    docstest::DocumentsHome home;
};

TEST_F(PelindorDocumentsTest, AFreshIndexFilesUserFoldersFirstAndChartFoldersByTheirAerodromesLetter)
{
    BaseRef<PelindorDocuments> documents = indexed();
    documents->removeEmptyContainers();
    documents->invalidateCaches();

    EXPECT_EQ(sqlite(home.database(), "SELECT value FROM metadata WHERE key=\"database_version\";"), "1\n");
    // Accents of Latin-1 fold (Genève under G); Ł stays itself and sorts last.
    EXPECT_EQ(sqlite(home.database(), "SELECT index_key,name FROM sections ORDER BY index_key;"),
              "*|User documents\nG|G\nP|P\nZ|Z\nŁ|Ł\n");
    EXPECT_EQ(containers(),
              "EPGD|EPGD, Łódź Test|Poland|Ł\n"
              "Empty|Empty||User documents\n"
              "LFPG|LFPG, Paris Charles de Gaulle|France|P\n"
              "LFPG#2|LFPG#2, Paris Charles de Gaulle|France|P\n"
              "LSGG|LSGG, Genève|Switzerland|G\n"
              "Manuals|Manuals||User documents\n"
              "ZZZZ|ZZZZ||Z\n")
        << "the folder without PDF is gone, the empty user folder stays";
    // One container for LFPG of both chart folders; upper-case PDF and hidden
    // files are not documents.
    EXPECT_EQ(sqlite(home.database(), "SELECT container,name FROM files ORDER BY container,name;"),
              "EPGD|e.pdf\nLFPG|IAC.pdf\nLFPG|VAC.pdf\nLFPG#2|VAC2.pdf\nLSGG|G.pdf\nLSGG|mine.pdf\n"
              "Manuals|checklist.pdf\nZZZZ|z.pdf\n");
    EXPECT_EQ(sqlite(home.database(), "SELECT path FROM files WHERE name=\"mine.pdf\";"),
              home.userCharts() + "/LSGG/mine.pdf\n");

    EXPECT_EQ(documents->numberOfSections(), 5);
    EXPECT_EQ(texts(documents->sectionsKeys()), (std::vector<std::string> {"*", "G", "P", "Z", "Ł"}));
    EXPECT_EQ(texts(documents->sectionsNames()), (std::vector<std::string> {"User documents", "G", "P", "Z", "Ł"}));
    EXPECT_EQ(documents->numberOfRowsInSection(2), 2);
    EXPECT_EQ(column(documents->containersInSection(2), "key"), (std::vector<std::string> {"LFPG#2", "LFPG"}));
    EXPECT_EQ(textOf(documents->containerAtIndex(0, 1)->stringForCStringKey("name", nullptr)), "Manuals");
    EXPECT_EQ(documents->containerAtIndex(0, 2), nullptr);
    EXPECT_EQ(documents->sectionName(5), nullptr);

    // Registering again keeps one row per file.
    documents->registerDefaultFolders();
    EXPECT_EQ(sqlite(home.database(), "SELECT count(*) FROM files WHERE name=\"checklist.pdf\";"), "1\n");
}

TEST_F(PelindorDocumentsTest, RefreshingAFolderLeavesItsSiblingsAndDropsWhatItEmptied)
{
    BaseRef<PelindorDocuments> documents = indexed();

    std::filesystem::remove(home.visualCharts() + "/LFPG/VAC.pdf");
    touch(home.visualCharts() + "/LFPG/VAC-new.pdf");
    EXPECT_TRUE(documents->refreshPath(baseString(home.visualCharts() + "/LFPG")));
    EXPECT_EQ(sqlite(home.database(), "SELECT container,name FROM files WHERE container LIKE \"LFPG%\" ORDER BY name;"),
              "LFPG|IAC.pdf\nLFPG|VAC-new.pdf\nLFPG#2|VAC2.pdf\n")
        << "the sibling LFPG#2 and the instrument folder keep their files";

    std::filesystem::remove(home.visualCharts() + "/ZZZZ/z.pdf");
    EXPECT_TRUE(documents->refreshPath(baseString(home.visualCharts() + "/ZZZZ")));
    EXPECT_EQ(sqlite(home.database(), "SELECT count(*) FROM containers WHERE key=\"ZZZZ\";"), "0\n");
    EXPECT_EQ(sqlite(home.database(), "SELECT count(*) FROM sections WHERE name=\"Z\";"), "0\n")
        << "a letter left without aerodromes goes with its last one";
    EXPECT_EQ(sqlite(home.database(), "SELECT count(*) FROM sections WHERE name=\"User documents\";"), "1\n");
}

TEST_F(PelindorDocumentsTest, SearchesFindTheLiteralTextAndForgetFilesDeletedBehindTheirBack)
{
    for (const char* name : {"it's.pdf", "100%.pdf", "a_b.pdf", "axb.pdf", "plain.pdf"})
        touch(home.visualCharts() + "/LSGG/" + name);
    BaseRef<PelindorDocuments> documents = indexed();

    const struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"'", {"it's.pdf"}},
        {"s.p", {"it's.pdf"}},
        {"%", {"100%.pdf"}},
        {"_", {"a_b.pdf"}},
        {"a_b", {"a_b.pdf"}},
        {"AXB", {"axb.pdf"}},
        {"\\", {}},
    };
    for (const auto& c : cases) {
        BaseArray* results = search(documents.get(), c.text);
        EXPECT_TRUE(documents->isSearching()) << c.text;
        EXPECT_EQ(column(results, "name"), c.names) << c.text;
    }
    EXPECT_EQ(documents->numberOfSections(), 1);
    EXPECT_EQ(texts(documents->sectionsNames()), (std::vector<std::string> {"Search results"}));
    EXPECT_TRUE(texts(documents->sectionsKeys()).empty());

    std::filesystem::remove(home.visualCharts() + "/LSGG/plain.pdf");
    EXPECT_TRUE(column(search(documents.get(), "plain"), "name").empty());
    EXPECT_EQ(sqlite(home.database(), "SELECT count(*) FROM files WHERE name=\"plain.pdf\";"), "0\n");

    documents->cancelSearch();
    EXPECT_FALSE(documents->isSearching());
    EXPECT_EQ(texts(documents->sectionsNames()).front(), "User documents");
}

TEST_F(PelindorDocumentsTest, AChangeAnnouncedInsideAWatchedFolderReindexesThatOneFolder)
{
    BaseRef<PelindorDocuments> documents = indexed();

    touch(home.visualCharts() + "/LSGG/added.pdf");
    pathDidChange(home.visualCharts() + "/LSGG/added.pdf", 1);
    EXPECT_EQ(sqlite(home.database(), "SELECT name FROM files WHERE container=\"LSGG\" ORDER BY name;"),
              "G.pdf\nadded.pdf\nmine.pdf\n");

    touch(home.userCharts() + "/LFOB/new.pdf");
    pathDidChange(home.userCharts() + "/LFOB", 1);
    EXPECT_EQ(sqlite(home.database(), "SELECT name,section FROM containers WHERE key=\"LFOB\";"), "LFOB|L\n");

    std::filesystem::remove_all(home.visualCharts() + "/ZZZZ");
    pathDidChange(home.visualCharts() + "/ZZZZ", 2);
    EXPECT_EQ(sqlite(home.database(), "SELECT count(*) FROM containers WHERE key=\"ZZZZ\";"), "0\n");

    // A path outside the watched folders, however its text begins, changes nothing.
    touch(home.instrumentCharts() + "Other/LFPG/x.pdf");
    pathDidChange(home.instrumentCharts() + "Other/LFPG/x.pdf", 1);
    pathDidChange(home.visualCharts() + "/../app_charts_ifrOther/LFPG", 1);
    EXPECT_EQ(sqlite(home.database(), "SELECT count(*) FROM files WHERE name=\"x.pdf\";"), "0\n");
}

TEST_F(PelindorDocumentsTest, AnIndexOfAnotherVersionOrNoIndexAtAllIsBuiltAgain)
{
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"another version", "version"},
        {"not a database", "this is no SQLite file at all, just text"},
    };
    for (const auto& c : cases) {
        {
            BaseRef<PelindorDocuments> documents = indexed();
        }
        if (c.content == "version") {
            ASSERT_TRUE(runSQL(home.database(), "UPDATE metadata SET value='0' WHERE key='database_version';"));
        } else {
            std::ofstream(home.database(), std::ios::trunc) << c.content;
        }
        BaseRef<PelindorDocuments> documents = adoptRef(new PelindorDocuments(baseString(home.database()), home.loader.get()));
        EXPECT_EQ(sqlite(home.database(), "SELECT value FROM metadata;"), "1\n") << c.name;
        EXPECT_EQ(sqlite(home.database(), "SELECT count(*) FROM files;"), "0\n") << c.name;
        EXPECT_TRUE(documents->reset()) << c.name;
    }
}

}  // namespace
