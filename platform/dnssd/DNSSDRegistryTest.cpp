/*
 * Runs the registry against real folders and files, with a registry of its own for each fixture
 * test. The tests call prepare first, publish entries or plant files by hand, and then compare two
 * views: the entries liveEntries reports and the names actually present in the folder. The gap
 * between the views shows whether a file was skipped by readers or removed. The last test covers
 * how the folder itself is chosen.
 */
#include "platform/dnssd/DNSSDRegistry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/dnssd/DNSSDTestSupport.h"
#include "platform/posix/PosixTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The default pid is this running process, so the entry counts as live unless a test passes
// another.
DNSSDEntry entryNamed(const std::string& name, pid_t pid = getpid())
{
    DNSSDEntry entry;
    entry.pid = pid;
    entry.name = name;
    entry.type = "_http._tcp";
    entry.domain = "local.";
    entry.host = "localhost";
    entry.port = 8080;
    return entry;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const DNSSDEntry& entry : DNSSDRegistry::liveEntries(folder))
        names.push_back(entry.name);
    return names;
}

// Directory iteration has no fixed order, so callers compare the count or a single name.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& item : fs::directory_iterator(folder))
        files.push_back(item.path().filename().string());
    return files;
}

// The pid of a process that has ended and been reaped.
pid_t endedPid()
{
    ChildProcess child([](ChildProcess&) {});
    // An ended child that has not been reaped still answers signal 0, so isProcessAlive would
    // report it as alive.
    child.wait();
    return child.pid();
}

class DNSSDRegistryTest : public testing::Test {
protected:
    TemporaryRegistry registry;
    // Bound to the registry's own string, so registry must be declared, and thus constructed,
    // before it.
    const std::string& folder = registry.folder();
};

}  // namespace

TEST_F(DNSSDRegistryTest, TheFolderIsMadePrivateAndForeignFoldersAreRefused)
{
    ASSERT_TRUE(DNSSDRegistry::prepare(folder));
    struct stat status;
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(DNSSDRegistry::prepare(folder));

    const std::string open = registry.root() + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // chmod sets the group bits outright; a mode given to mkdir would first be reduced by the
    // umask.
    ASSERT_EQ(chmod(open.c_str(), 0770), 0);
    EXPECT_FALSE(DNSSDRegistry::prepare(open));

    const std::string link = registry.root() + "/link";
    // The target passes prepare by itself, so the refusal can come from nothing but the link.
    fs::create_directory_symlink(folder, link);
    EXPECT_FALSE(DNSSDRegistry::prepare(link));

    const std::string file = registry.root() + "/file";
    std::ofstream(file) << "x";
    // mkdir reports EEXIST for a plain file as well, which prepare lets through; the directory
    // check is what refuses it.
    EXPECT_FALSE(DNSSDRegistry::prepare(file));
    EXPECT_FALSE(DNSSDRegistry::prepare(registry.root() + "/missing/parent"));
    EXPECT_FALSE(DNSSDRegistry::prepare(""));
}

TEST_F(DNSSDRegistryTest, APublicationIsOneFileUntilWithdrawn)
{
    ASSERT_TRUE(DNSSDRegistry::prepare(folder));
    const std::string first = DNSSDRegistry::publish(folder, entryNamed("first"));
    const std::string second = DNSSDRegistry::publish(folder, entryNamed("second"));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(namesIn(folder), (std::vector<std::string> {"first", "second"}));
    EXPECT_EQ(filesIn(folder).size(), 2u);  // no temporary file left behind

    DNSSDRegistry::withdraw(first);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string> {"second"}));
    DNSSDRegistry::withdraw(second);
    EXPECT_TRUE(filesIn(folder).empty());
}

TEST_F(DNSSDRegistryTest, AFailedPublicationLeavesNoFile)
{
    ASSERT_TRUE(DNSSDRegistry::prepare(folder));
    const std::string kept = DNSSDRegistry::publish(folder, entryNamed("kept"));
    ASSERT_FALSE(kept.empty());
    {
        // The scope ends the limit before the checks below, which must find neither a ".svc" nor a
        // ".tmp" file of the failed attempt.
        ScopedFileSizeLimit limit(8);  // less than an entry: the write fails half way
        EXPECT_EQ(DNSSDRegistry::publish(folder, entryNamed("cut short")), "");
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string> {"kept"});
    EXPECT_EQ(filesIn(folder), std::vector<std::string> {fs::path(kept).filename().string()});
    struct stat status;
    ASSERT_EQ(stat(kept.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(DNSSDRegistryTest, EntriesOfEndedProcessesAreSkippedAndSweptByTheNextPublication)
{
    ASSERT_TRUE(DNSSDRegistry::prepare(folder));
    const pid_t gone = endedPid();
    // What a publisher that crashed leaves behind: its entry and a
    // half-written temporary file.
    const std::string stale = folder + "/" + std::to_string(gone) + "-00000000.svc";
    // The content is a complete entry, so it is the ended pid that makes readers skip it and not a
    // decoding failure.
    std::ofstream(stale) << entryNamed("crashed", gone).encode();
    const std::string partial = folder + "/" + std::to_string(gone) + "-00000001.tmp";
    std::ofstream(partial) << "pid 3\n";
    // Files of no publication stay untouched.
    std::ofstream(folder + "/notes.txt") << "kept";

    // Reading skips the stale files but does not delete them; the publish below does that.
    EXPECT_TRUE(namesIn(folder).empty());
    const std::string live = DNSSDRegistry::publish(folder, entryNamed("alive"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(partial));
    // "notes.txt" has no dash, so no pid is read from it and the sweep passes it by.
    EXPECT_TRUE(fs::exists(folder + "/notes.txt"));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string> {"alive"}));
}

TEST_F(DNSSDRegistryTest, UnreadableEntriesAreSkipped)
{
    ASSERT_TRUE(DNSSDRegistry::prepare(folder));
    // Numbered past this process's own publications, whose names they would
    // otherwise take (how many came before depends on the tests run before).
    const std::string self = std::to_string(getpid());
    // These names carry the pid of this live process, so the sweep in publish keeps them and each
    // must be refused on reading: garbage fails to decode, the directory is not a regular file,
    // the link is not followed, and 80000 bytes exceed the limit of 70000.
    std::ofstream(folder + "/" + self + "-90000000.svc") << "garbage";
    fs::create_directory(folder + "/" + self + "-90000001.svc");
    fs::create_symlink(folder + "/" + self + "-90000000.svc", folder + "/" + self + "-90000002.svc");
    std::ofstream(folder + "/" + self + "-90000003.svc") << std::string(80000, 'x');
    DNSSDRegistry::publish(folder, entryNamed("good"));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string> {"good"}));
}

TEST(DNSSDRegistryFolder, TheFolderSetForTheProcessWinsUntilCleared)
{
    DNSSDRegistry::setFolder("/tmp/somewhere-else");
    EXPECT_EQ(DNSSDRegistry::folder(), "/tmp/somewhere-else");
    // The override holds for the whole process, so it is cleared here and does not reach later
    // tests.
    DNSSDRegistry::setFolder("");
    const std::string fallback = DNSSDRegistry::folder();
    EXPECT_NE(fallback, "/tmp/somewhere-else");
    // Which default applies depends on XDG_RUNTIME_DIR in the environment of the test run, so both
    // forms are accepted.
    EXPECT_TRUE(fallback.ends_with("pelindor-dnssd") || fallback.starts_with("/tmp/pelindor-dnssd-")) << fallback;
}
