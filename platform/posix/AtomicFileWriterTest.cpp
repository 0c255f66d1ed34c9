/*
 * Exercises the writer in a real temporary folder: a test stages some bytes, ends the write by
 * commit, rollback or destruction, then reads back the target and often the whole folder listing.
 * The listing is what catches a staging file left behind, because the target's content alone would
 * not show it. Failures come from real conditions, such as a file size limit, a folder in the way
 * or a lock held through another descriptor, and are told apart by error number. Inner blocks
 * matter: leaving one destroys its writer, and that is often the step being tested.
 */
#include "platform/posix/AtomicFileWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/FileDescriptor.h"
#include "platform/posix/PosixTestSupport.h"
#include "platform/testing/TemporaryFolder.h"

namespace {

class AtomicFileWriterTest : public ::testing::Test {
protected:
    static bool writeText(AtomicFileWriter& writer, const std::string& text)
    {
        return writer.write(text.data(), text.size());
    }
    // The mask drops the file type and keeps the permission, set-id and sticky bits. If stat fails
    // the zeroed struct gives 0, which matches no mode expected below, so a missing file fails the
    // comparison.
    static mode_t modeOf(const std::string& path)
    {
        struct stat status {};
        ::stat(path.c_str(), &status);
        return status.st_mode & 07777;
    }

    // Must stay declared before `target`, whose initializer calls it: members are initialized in
    // declaration order.
    TemporaryFolder folder;
    std::string target = folder.file("notes.txt");
};

// Sets the umask for one test.
class ScopedUmask {
public:
    // umask can only be read by setting it, so one call both installs the new mask and yields the
    // old one to restore. The mask belongs to the whole process, not to this object.
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST_F(AtomicFileWriterTest, CommitPutsTheWholeFileInPlace)
{
    TemporaryFolder::write(target, "old content, longer than the new");
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.isOpen());
    ASSERT_TRUE(writeText(writer, "new "));
    ASSERT_TRUE(writeText(writer, "content"));
    // Until the commit the target is untouched and the bytes sit in a hidden
    // file beside it.
    const std::string staging = writer.stagingPath();
    EXPECT_EQ(std::filesystem::path(staging).parent_path(), folder.path());
    // rfind with position 0 can match only at the start, so this is a prefix test; the process id
    // and counter that follow vary between runs.
    EXPECT_EQ(std::filesystem::path(staging).filename().string().rfind(".notes.txt.temp.", 0), 0u) << staging;
    EXPECT_EQ(TemporaryFolder::read(target), "old content, longer than the new");
    EXPECT_EQ(TemporaryFolder::read(staging), "new content");

    EXPECT_TRUE(writer.commit());
    EXPECT_EQ(writer.error(), 0);
    EXPECT_EQ(TemporaryFolder::read(target), "new content");
    // The listing includes names that start with a dot, so a leftover staging file would show up
    // here.
    EXPECT_EQ(folder.entries(), std::vector<std::string> {"notes.txt"});
    // Committed once: nothing left to commit, and destruction removes nothing.
    EXPECT_FALSE(writer.commit());
    EXPECT_FALSE(writeText(writer, "more"));
}

TEST_F(AtomicFileWriterTest, AnUncommittedWriteLeavesTheOldTargetAndNoStagingFile)
{
    // The endings take the pointer by reference so that one of them can destroy the writer. After
    // "rollback" the object lives until the iteration ends, so the checks see what rollback did by
    // itself.
    const std::vector<std::pair<const char*, std::function<void(std::unique_ptr<AtomicFileWriter>&)>>> endings = {
        {"rollback", [](std::unique_ptr<AtomicFileWriter>& writer) { writer->rollback(); }},
        {"destruction", [](std::unique_ptr<AtomicFileWriter>& writer) { writer.reset(); }},
    };
    for (const auto& [name, end] : endings) {
        TemporaryFolder::write(target, "old");
        auto writer = std::make_unique<AtomicFileWriter>(target);
        ASSERT_TRUE(writeText(*writer, "half of the new")) << name;
        end(writer);
        EXPECT_EQ(TemporaryFolder::read(target), "old") << name;
        EXPECT_EQ(folder.entries(), std::vector<std::string> {"notes.txt"}) << name;
    }
    // A new file that was never committed does not appear at all.
    {
        AtomicFileWriter writer(folder.file("fresh.txt"));
        ASSERT_TRUE(writeText(writer, "never"));
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string> {"notes.txt"});
}

TEST_F(AtomicFileWriterTest, FailuresAreReportedAndLeaveTheOldTarget)
{
    TemporaryFolder::write(target, "old");
    TemporaryFolder::write(folder.file("plain"), "a file, not a folder");

    // A staging file that cannot be made: its folder is a regular file.
    AtomicFileWriter nowhere(folder.file("plain/inside.txt"));
    EXPECT_FALSE(nowhere.isOpen());
    // The path runs through "plain", a regular file, so the system answers ENOTDIR rather than
    // ENOENT.
    EXPECT_EQ(nowhere.error(), ENOTDIR);
    EXPECT_FALSE(writeText(nowhere, "x"));
    EXPECT_FALSE(nowhere.commit());

    // A write that fails half way, as on a full disk.
    {
        AtomicFileWriter writer(target);
        // The text has 20 bytes and the limit is 4, so the file can take only a part before the
        // system refuses with EFBIG. The limit is declared after the writer and therefore lifted
        // before the writer is destroyed.
        ScopedFileSizeLimit limit(4);
        EXPECT_FALSE(writeText(writer, "more than four bytes"));
        EXPECT_FALSE(writer.commit());
        // Still the write's error: the commit that was refused afterwards does not replace the
        // first failure.
        EXPECT_EQ(writer.error(), EFBIG);
    }
    EXPECT_EQ(TemporaryFolder::read(target), "old");

    // A rename that fails: a folder is in the way.
    std::filesystem::create_directory(folder.file("folder"));
    TemporaryFolder::write(folder.file("folder/inside"), "i");
    // The staging file lies beside the folder, so opening and writing succeed and only the rename
    // can fail.
    AtomicFileWriter blocked(folder.file("folder"));
    ASSERT_TRUE(writeText(blocked, "x"));
    EXPECT_FALSE(blocked.commit());
    EXPECT_EQ(blocked.error(), EISDIR);
    EXPECT_EQ(TemporaryFolder::read(folder.file("folder/inside")), "i");

    EXPECT_FALSE(AtomicFileWriter("").isOpen());
    // `blocked` is still alive here, so its staging file was removed by the failed commit and not
    // by destruction.
    EXPECT_EQ(folder.entries(), (std::vector<std::string> {"folder", "notes.txt", "plain"}));
}

TEST_F(AtomicFileWriterTest, PermissionsOfNewAndReplacedFiles)
{
    // With this mask 0666 and 0644 both become 0640. The old target's 0604 would become 0600 if
    // the mask were applied to it, so that case shows that the bits are really carried over. The
    // mask also affects the files the test makes, which is why old modes are set with chmod.
    ScopedUmask mask(027);
    struct Case {
        const char* name;
        mode_t oldMode;  // 0: no old target
        AtomicFileWriter::Permissions permissions;
        mode_t expected;
    };
    const Case cases[] = {
        {"new file, umask applies", 0, AtomicFileWriter::Permissions::forNewFile(0666), 0640},
        {"default for new files", 0, AtomicFileWriter::Permissions::forNewFile(0644), 0640},
        {"old target keeps its bits", 0604, AtomicFileWriter::Permissions::forNewFile(0644), 0604},
        {"exact over a wider target", 0644, AtomicFileWriter::Permissions::exactly(0600), 0600},
        {"exact ignores the umask", 0, AtomicFileWriter::Permissions::exactly(0666), 0666},
    };
    for (const Case& c : cases) {
        // The previous case committed a file here; left in place, it would count as an old target
        // and lend its bits to a case that wants none. Removing a missing file is not an error.
        std::filesystem::remove(target);
        if (c.oldMode) {
            TemporaryFolder::write(target, "old");
            ::chmod(target.c_str(), c.oldMode);
        }
        AtomicFileWriter writer(target, c.permissions);
        ASSERT_TRUE(writeText(writer, "new")) << c.name;
        // The bits are right before the first byte is in, not only at the end.
        EXPECT_EQ(modeOf(writer.stagingPath()), c.expected) << c.name;
        ASSERT_TRUE(writer.commit()) << c.name;
        EXPECT_EQ(modeOf(target), c.expected) << c.name;
    }
}

TEST_F(AtomicFileWriterTest, NamedStagingFilesFreshOrResumable)
{
    const std::string staging = folder.file(".notes.txt.partial");
    TemporaryFolder::write(staging, "earlier bytes");

    // Fresh: whatever was under the name is dropped.
    {
        // The stale content is longer than the new on purpose: without truncation, "new" written
        // over "stale" would commit "newle".
        TemporaryFolder::write(folder.file(".fresh"), "stale");
        AtomicFileWriter writer(target, AtomicFileWriter::Permissions::forNewFile(0644), folder.file(".fresh"));
        ASSERT_TRUE(writeText(writer, "new"));
        ASSERT_TRUE(writer.commit());
        EXPECT_EQ(TemporaryFolder::read(target), "new");
    }

    // Resumable: the content is kept, and so is the file when not committed.
    {
        AtomicFileWriter writer(target, AtomicFileWriter::Permissions::forNewFile(0644), staging,
                                AtomicFileWriter::Staging::resumable);
        ASSERT_TRUE(writer.isOpen());
        // "earlier bytes" is 13 bytes long, so the result proves that the content was kept. The
        // seek is also needed for the write, which goes to the current position and would
        // otherwise overwrite the beginning.
        ASSERT_EQ(::lseek(writer.descriptor(), 0, SEEK_END), 13);
        ASSERT_TRUE(writeText(writer, ", more"));
    }
    EXPECT_EQ(TemporaryFolder::read(staging), "earlier bytes, more");
    EXPECT_EQ(TemporaryFolder::read(target), "new");

    std::filesystem::remove(target);
    // A folder under the target's name makes the rename fail, which shows that a resumable staging
    // file survives a failed commit as well as a plain destruction.
    std::filesystem::create_directory(target);
    {
        AtomicFileWriter writer(target, AtomicFileWriter::Permissions::forNewFile(0644), staging,
                                AtomicFileWriter::Staging::resumable);
        EXPECT_FALSE(writer.commit());
    }
    EXPECT_EQ(TemporaryFolder::read(staging), "earlier bytes, more");

    std::filesystem::remove(target);
    AtomicFileWriter writer(target, AtomicFileWriter::Permissions::forNewFile(0644), staging,
                            AtomicFileWriter::Staging::resumable);
    // Nothing is written this time: the bytes kept from the earlier attempts become the target as
    // they are.
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(TemporaryFolder::read(target), "earlier bytes, more");
    EXPECT_EQ(folder.entries(), std::vector<std::string> {"notes.txt"});
}

TEST_F(AtomicFileWriterTest, ALinkPlantedUnderTheStagingNameIsNotFollowed)
{
    const std::string victim = folder.file("victim");
    TemporaryFolder::write(victim, "keep me");
    const std::string staging = folder.file(".notes.txt.temp");
    std::filesystem::create_symlink(victim, staging);
    {
        AtomicFileWriter writer(target, AtomicFileWriter::Permissions::forNewFile(0644), staging);
        EXPECT_FALSE(writer.isOpen());
        // ELOOP is the system's answer when an open that refuses links finds one as the last part
        // of the path.
        EXPECT_EQ(writer.error(), ELOOP);
    }
    EXPECT_EQ(TemporaryFolder::read(victim), "keep me");
    // The refused writer also leaves the link itself alone, since it never opened a staging file
    // of its own.
    EXPECT_TRUE(std::filesystem::is_symlink(staging));
}

TEST_F(AtomicFileWriterTest, WritersOfOneTargetStageApartAndTheLastCommitWins)
{
    AtomicFileWriter first(target);
    // Opening this one looks for abandoned staging files of the same target while `first` is still
    // at work; the lock on the first file is what keeps it.
    AtomicFileWriter second(target);
    ASSERT_TRUE(first.isOpen() && second.isOpen());
    EXPECT_NE(first.stagingPath(), second.stagingPath());
    ASSERT_TRUE(writeText(first, "first"));
    ASSERT_TRUE(writeText(second, "second"));
    ASSERT_TRUE(first.commit());
    EXPECT_EQ(TemporaryFolder::read(target), "first");
    ASSERT_TRUE(second.commit());
    EXPECT_EQ(TemporaryFolder::read(target), "second");
    EXPECT_EQ(folder.entries(), std::vector<std::string> {"notes.txt"});
}

TEST_F(AtomicFileWriterTest, AbandonedStagingFilesGoLockedOnesStay)
{
    TemporaryFolder::write(target, "old");
    AtomicFileWriter live(target);
    ASSERT_TRUE(writeText(live, "live"));
    // A writer of another process, alive: its staging file is locked.
    const std::string held = folder.file(".notes.txt.temp.4242-1");
    TemporaryFolder::write(held, "held");
    // An flock lock belongs to the open file description, so one taken through a separate open
    // conflicts with a writer in this same process just as another process's lock would.
    FileDescriptor holder(::open(held.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
    // Writers that died: nothing holds their files any more.
    TemporaryFolder::write(folder.file(".notes.txt.temp.4242-2"), "dead");
    TemporaryFolder::write(folder.file(".notes.txt.temp"), "dead, from when writers shared one name");
    // Not staging files of notes.txt's writers.
    TemporaryFolder::write(folder.file(".notes.txt.temp.backup"), "a user's file");
    TemporaryFolder::write(folder.file(".notes.txt.partial"), "resumable");
    TemporaryFolder::write(folder.file(".other.txt.temp.4242-3"), "another target's");
    // The name has the form of a staging file, but it is a link; the list below expects it to
    // stay.
    std::filesystem::create_symlink(folder.file("notes.txt"), folder.file(".notes.txt.temp.4242-4"));

    {
        AtomicFileWriter next(target);
        ASSERT_TRUE(next.isOpen());
        EXPECT_EQ(TemporaryFolder::read(live.stagingPath()), "live");
        EXPECT_EQ(TemporaryFolder::read(held), "held");
        EXPECT_FALSE(std::filesystem::exists(folder.file(".notes.txt.temp.4242-2")));
        EXPECT_FALSE(std::filesystem::exists(folder.file(".notes.txt.temp")));
    }
    // The commit renames by path, so it would fail had the sweep removed this staging file.
    EXPECT_TRUE(live.commit());
    EXPECT_EQ(TemporaryFolder::read(target), "live");
    EXPECT_EQ(folder.entries(), (std::vector<std::string> {".notes.txt.partial", ".notes.txt.temp.4242-1",
                                                           ".notes.txt.temp.4242-4", ".notes.txt.temp.backup",
                                                           ".other.txt.temp.4242-3", "notes.txt"}));
    // Once its writer is gone, the next writer removes that file too.
    holder.reset();
    // Closing the only descriptor of that open released its lock, so the file now counts as
    // abandoned.
    AtomicFileWriter last(target);
    EXPECT_FALSE(std::filesystem::exists(held));
}

TEST_F(AtomicFileWriterTest, AGivenStagingFileHasOneWriterAtATime)
{
    const std::string staging = folder.file(".notes.txt.partial");
    // The writers are made on the heap so that the test can end each at a chosen moment with
    // reset, which also releases its lock.
    const auto resumable = [&] {
        return std::make_unique<AtomicFileWriter>(target, AtomicFileWriter::Permissions::forNewFile(0644), staging,
                                                  AtomicFileWriter::Staging::resumable);
    };
    auto first = resumable();
    ASSERT_TRUE(writeText(*first, "first"));
    // Neither a resumable nor a fresh writer may take it meanwhile, and
    // trying changes nothing.
    auto second = resumable();
    EXPECT_FALSE(second->isOpen());
    EXPECT_EQ(second->error(), EBUSY);
    AtomicFileWriter fresh(target, AtomicFileWriter::Permissions::forNewFile(0644), staging);
    EXPECT_FALSE(fresh.isOpen());
    second.reset();
    // A fresh writer empties its staging file, so finding "first" intact shows that the refusal
    // came before any truncation. It also shows that destroying the refused `second` did not
    // remove the file.
    EXPECT_EQ(TemporaryFolder::read(staging), "first");

    first.reset();
    auto third = resumable();
    ASSERT_TRUE(third->isOpen());
    // The 5 bytes of "first" are there to continue from, and the seek puts the next write after
    // them.
    ASSERT_EQ(::lseek(third->descriptor(), 0, SEEK_END), 5);
    ASSERT_TRUE(writeText(*third, " and third"));
    ASSERT_TRUE(third->commit());
    EXPECT_EQ(TemporaryFolder::read(target), "first and third");
}

}  // namespace
