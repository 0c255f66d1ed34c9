// Several received files committed at once: all in place and dated after the
// commit, old files kept by a batch dropped before it or by a file that cannot
// be flushed, and a target that cannot be replaced failing alone.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/FilesTestSupport.h"
#include "qlx/files/StagedWriteBatch.h"

namespace {

// Fixture for batches committed in a temporary folder with one subfolder, charts, so that a batch
// can span two folders. stage() prepares files for the shared batch; tests that need null
// attributes or their own hold on a file build it by hand.
class StagedWriteBatchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("charts")), false)); }

    std::string at(const std::string& name) const { return folder.path() + "/" + name; }

    // A file of the path whose staged write holds the content, added to the batch.
    void stage(const std::string& name, const std::string& content)
    {
        // The local reference ends with this function; from then on the batch's own retain keeps
        // the file and its open staged write alive.
        BaseRef<BaseFile> file = adoptRef(new BaseFile(baseString(at(name)), BaseFileModeAny));
        ASSERT_TRUE(file->beginStagedWrite(false));
        ASSERT_TRUE(file->write(content.data(), uint32_t(content.size())));
        auto* dates = new (0) BaseDictionary();
        // The two dates differ, so a commit that mixed them up would show in the modification
        // date.
        dates->setObjectForKey(new (0) BaseDate(1500000000.0), &kFileAttributeAccessDate);
        dates->setObjectForKey(new (0) BaseDate(1400000000.0), &kFileAttributeModificationDate);
        batch.add(file.get(), dates);
    }

    BaseAutoreleasePool pool;
    TemporaryFolder folder;
    // Declared last and so destroyed first: whatever a test leaves uncommitted is discarded while
    // the folder and the pool still exist.
    StagedWriteBatch batch;
};

TEST_F(StagedWriteBatchTest, ACommitPutsEveryFileInPlaceWithItsDates)
{
    writeFile(at("a.nav"), "old");
    stage("a.nav", "route a");
    stage("charts/b.pdf", "chart b");
    // Until the commit the content lives only in staging files, so the old target is untouched and
    // the new one does not exist.
    EXPECT_EQ(readFile(at("a.nav")), "old");
    EXPECT_FALSE(pathExists(at("charts/b.pdf")));

    EXPECT_TRUE(batch.commit());
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_EQ(readFile(at("a.nav")), "route a");
    EXPECT_EQ(readFile(at("charts/b.pdf")), "chart b");
    // Read through a new BaseFile on the path, not through the object that was staged.
    EXPECT_EQ(BaseRef<BaseFile>(adoptRef(new BaseFile(baseString(at("charts/b.pdf")), BaseFileModeExisting)))
                  ->modificationDate()
                  ->seconds(),
              1400000000.0);
    // Staging files lie beside their targets. This listing covers the top folder only, so charts
    // is checked separately below.
    EXPECT_EQ(folder.entries(), (std::vector<std::string> {"a.nav", "charts"}));
    EXPECT_TRUE(stagingFilesOf(at("charts/b.pdf")).empty());
}

// A file alone is flushed by itself, with the same promises as a batch.
TEST_F(StagedWriteBatchTest, ABatchOfOneFileCommitsItOrKeepsTheOldContent)
{
    writeFile(at("a.nav"), "old");
    stage("a.nav", "route a");
    EXPECT_EQ(readFile(at("a.nav")), "old");
    EXPECT_TRUE(batch.commit());
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_EQ(readFile(at("a.nav")), "route a");
    EXPECT_EQ(BaseRef<BaseFile>(adoptRef(new BaseFile(baseString(at("a.nav")), BaseFileModeExisting)))
                  ->modificationDate()
                  ->seconds(),
              1400000000.0);
    EXPECT_TRUE(stagingFilesOf(at("a.nav")).empty());

    // The failing half: a folder stands where the file should go. commit() does not return at a
    // failed rename but runs on to its closing discard(), which drops the staging file and leaves
    // the batch empty.
    ASSERT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("busy")), false));
    writeFile(at("busy/inside"), "kept");
    stage("busy", "file");
    EXPECT_FALSE(batch.commit());
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_EQ(readFile(at("busy/inside")), "kept");
    EXPECT_TRUE(stagingFilesOf(at("busy")).empty());
}

TEST_F(StagedWriteBatchTest, ABatchDroppedBeforeItsCommitKeepsTheOldFiles)
{
    writeFile(at("a.nav"), "old");
    {
        // Leaving the scope destroys the batch, whose destructor discards. The local file
        // reference goes first, so the batch holds the last one this test made.
        StagedWriteBatch abandoned;
        BaseRef<BaseFile> file = adoptRef(new BaseFile(baseString(at("a.nav")), BaseFileModeAny));
        ASSERT_TRUE(file->beginStagedWrite(false));
        ASSERT_TRUE(file->write("half", 4));
        abandoned.add(file.get(), nullptr);
    }
    // The second way to drop a batch, an explicit discard(), here for a target that never existed
    // and so must not appear.
    stage("charts/b.pdf", "chart b");
    batch.discard();
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_EQ(readFile(at("a.nav")), "old");
    EXPECT_FALSE(pathExists(at("charts/b.pdf")));
    EXPECT_EQ(folder.entries(), (std::vector<std::string> {"a.nav", "charts"}));
    EXPECT_TRUE(stagingFilesOf(at("charts/b.pdf")).empty());
}

TEST_F(StagedWriteBatchTest, AFileWhoseBytesCannotBeFlushedStopsTheBatchBeforeAnyRename)
{
    writeFile(at("a.nav"), "old a");
    writeFile(at("charts/b.pdf"), "old b");
    stage("a.nav", "route a");
    // Its staging file is gone before the commit: its bytes can never reach the disk.
    BaseRef<BaseFile> lost = adoptRef(new BaseFile(baseString(at("charts/b.pdf")), BaseFileModeAny));
    // Built without stage(), because the test needs its own reference to spoil the staged write
    // after the batch has taken the file.
    ASSERT_TRUE(lost->beginStagedWrite(false));
    ASSERT_TRUE(lost->write("chart b", 7));
    batch.add(lost.get(), nullptr);
    ASSERT_TRUE(lost->discardStagedWrite());
    // The lost file is second, so a.nav has already been through its flush when the failure comes.
    // All flushes precede the first rename, which is why a.nav keeps its old content as well. The
    // batch then discards the lost file a second time and ignores the result.
    EXPECT_FALSE(batch.commit());
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_EQ(readFile(at("a.nav")), "old a");
    EXPECT_EQ(readFile(at("charts/b.pdf")), "old b");
    EXPECT_TRUE(stagingFilesOf(at("a.nav")).empty());
    EXPECT_TRUE(stagingFilesOf(at("charts/b.pdf")).empty());
}

TEST_F(StagedWriteBatchTest, ATargetThatCannotBeReplacedFailsAloneAndKeepsItsContent)
{
    // A folder that holds something cannot be replaced by a file.
    ASSERT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("busy")), false));
    writeFile(at("busy/inside"), "kept");
    // The failing file is added first, so a.nav only arrives if commit() carries on after the
    // failed rename.
    stage("busy", "file");
    stage("a.nav", "route a");
    // False although a.nav is in place: the result tells that some file failed, not that nothing
    // was committed.
    EXPECT_FALSE(batch.commit());
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_EQ(readFile(at("busy/inside")), "kept");
    EXPECT_EQ(readFile(at("a.nav")), "route a");
    EXPECT_TRUE(stagingFilesOf(at("busy")).empty());
}

}  // namespace
