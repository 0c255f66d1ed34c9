// Batches committed on the committer's thread: in place once waited for, in
// the order handed over, a failure reported once and discarding what is
// handed over after it, and the batches given finished when the committer
// goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/FilesTestSupport.h"
#include "qlx/files/StagedWriteBatch.h"
#include "qlx/files/StagedWriteCommitter.h"

namespace {

class StagedWriteCommitterTest : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return folder.path() + "/" + name; }

    // A batch of staged writes, one per name, each holding "<name> <word>".
    StagedWriteBatch staged(std::initializer_list<std::string> names, const std::string& word = "new")
    {
        StagedWriteBatch batch;
        for (const std::string& name : names) {
            BaseRef<BaseFile> file = adoptRef(new BaseFile(baseString(at(name)), BaseFileModeAny));
            EXPECT_TRUE(file->beginStagedWrite(false));
            const std::string content = name + " " + word;
            EXPECT_TRUE(file->write(content.data(), uint32_t(content.size())));
            batch.add(file.get(), nullptr);
        }
        return batch;
    }

    // A folder holding a file, which no staged write can replace.
    void makeBusy(const std::string& name)
    {
        ASSERT_TRUE(BaseFile::createDirectoryAtPath(baseString(at(name)), false));
        writeFile(at(name + "/inside"), "kept");
    }

    BaseAutoreleasePool pool;
    TemporaryFolder folder;
};

TEST_F(StagedWriteCommitterTest, BatchesHandedOverAreInPlaceOnceWaitedFor)
{
    writeFile(at("a.nav"), "old");
    StagedWriteCommitter committer;
    StagedWriteBatch first = staged({"a.nav", "b.nav"});
    ASSERT_TRUE(committer.commitInBackground(first));
    EXPECT_TRUE(first.isEmpty());
    StagedWriteBatch second = staged({"c.nav"});
    ASSERT_TRUE(committer.commitInBackground(second));
    EXPECT_TRUE(committer.waitForCommits());

    for (const char* name : {"a.nav", "b.nav", "c.nav"}) {
        EXPECT_EQ(readFile(at(name)), std::string(name) + " new") << name;
        EXPECT_TRUE(stagingFilesOf(at(name)).empty()) << name;
    }
    // Nothing handed over since: nothing to wait for, nothing failed.
    EXPECT_TRUE(committer.waitForCommits());
}

// Batches handed over back to back, without waiting, commit one after the
// other: the last one's content is what stays.
TEST_F(StagedWriteCommitterTest, BatchesOfOneTargetCommitInTheOrderHandedOver)
{
    StagedWriteCommitter committer;
    for (const char* word : {"first", "second", "third", "fourth"}) {
        StagedWriteBatch batch = staged({"a.nav", "b.nav"}, word);
        ASSERT_TRUE(committer.commitInBackground(batch)) << word;
    }
    EXPECT_TRUE(committer.waitForCommits());
    EXPECT_EQ(readFile(at("a.nav")), "a.nav fourth");
    EXPECT_EQ(readFile(at("b.nav")), "b.nav fourth");
    EXPECT_TRUE(stagingFilesOf(at("a.nav")).empty());
}

TEST_F(StagedWriteCommitterTest, AFailedBatchDiscardsWhatFollowsUntilItIsReported)
{
    makeBusy("busy");
    writeFile(at("later.nav"), "old");
    writeFile(at("last.nav"), "old");
    StagedWriteCommitter committer;
    StagedWriteBatch failing = staged({"busy", "a.nav"});
    ASSERT_TRUE(committer.commitInBackground(failing));

    // The next may wait behind the failing one or find its failure known;
    // either way it is discarded whole. A third can only be handed over once
    // the failure is known, and is refused.
    StagedWriteBatch next = staged({"later.nav"});
    (void)committer.commitInBackground(next);
    EXPECT_TRUE(next.isEmpty());
    StagedWriteBatch last = staged({"last.nav"});
    EXPECT_FALSE(committer.commitInBackground(last));
    EXPECT_TRUE(last.isEmpty());

    // Told once; the committer then takes batches again.
    EXPECT_FALSE(committer.waitForCommits());
    for (const char* name : {"later.nav", "last.nav"}) {
        EXPECT_EQ(readFile(at(name)), "old") << name;
        EXPECT_TRUE(stagingFilesOf(at(name)).empty()) << name;
    }
    EXPECT_EQ(readFile(at("busy/inside")), "kept");
    StagedWriteBatch again = staged({"later.nav"});
    ASSERT_TRUE(committer.commitInBackground(again));
    EXPECT_TRUE(committer.waitForCommits());
    EXPECT_EQ(readFile(at("later.nav")), "later.nav new");
}

TEST_F(StagedWriteCommitterTest, ACommitterThatGoesFinishesTheBatchesItWasGiven)
{
    auto committer = std::make_unique<StagedWriteCommitter>();
    StagedWriteBatch batch = staged({"a.nav", "b.nav"});
    ASSERT_TRUE(committer->commitInBackground(batch));
    StagedWriteBatch waiting = staged({"c.nav"});
    ASSERT_TRUE(committer->commitInBackground(waiting));
    committer.reset();
    for (const char* name : {"a.nav", "b.nav", "c.nav"}) {
        EXPECT_EQ(readFile(at(name)), std::string(name) + " new") << name;
        EXPECT_TRUE(stagingFilesOf(at(name)).empty()) << name;
    }
}

}  // namespace
