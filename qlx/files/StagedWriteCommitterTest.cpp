// Batches committed on the committer's thread: in place once waited for, a
// failure reported once and refusing (and discarding) what is handed over
// after it, and a batch in progress finished when the committer goes.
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

    // A batch of staged writes, one per name, each holding "<name> new".
    StagedWriteBatch staged(std::initializer_list<std::string> names)
    {
        StagedWriteBatch batch;
        for (const std::string& name : names) {
            BaseRef<BaseFile> file = adoptRef(new BaseFile(baseString(at(name)), BaseFileModeAny));
            EXPECT_TRUE(file->beginStagedWrite(false));
            const std::string content = name + " new";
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

TEST_F(StagedWriteCommitterTest, AFailedBatchRefusesTheNextUntilItIsReported)
{
    makeBusy("busy");
    writeFile(at("later.nav"), "old");
    StagedWriteCommitter committer;
    StagedWriteBatch failing = staged({"busy", "a.nav"});
    ASSERT_TRUE(committer.commitInBackground(failing));

    // Handed over after the failure: discarded whole, its target untouched.
    StagedWriteBatch next = staged({"later.nav"});
    EXPECT_FALSE(committer.commitInBackground(next));
    EXPECT_TRUE(next.isEmpty());
    EXPECT_EQ(readFile(at("later.nav")), "old");
    EXPECT_TRUE(stagingFilesOf(at("later.nav")).empty());
    EXPECT_EQ(readFile(at("busy/inside")), "kept");

    // Told once; the committer then takes batches again.
    EXPECT_FALSE(committer.waitForCommits());
    StagedWriteBatch again = staged({"later.nav"});
    ASSERT_TRUE(committer.commitInBackground(again));
    EXPECT_TRUE(committer.waitForCommits());
    EXPECT_EQ(readFile(at("later.nav")), "later.nav new");
}

TEST_F(StagedWriteCommitterTest, ACommitterThatGoesFinishesTheBatchItWasGiven)
{
    auto committer = std::make_unique<StagedWriteCommitter>();
    StagedWriteBatch batch = staged({"a.nav", "b.nav"});
    ASSERT_TRUE(committer->commitInBackground(batch));
    committer.reset();
    EXPECT_EQ(readFile(at("a.nav")), "a.nav new");
    EXPECT_EQ(readFile(at("b.nav")), "b.nav new");
    EXPECT_TRUE(stagingFilesOf(at("a.nav")).empty());
}

}  // namespace
