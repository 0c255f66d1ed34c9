/*
 * Walks a small real tree on disk with DirectoryStructureEnumerator and checks which paths come
 * back, in which order and with which attributes. The fixture builds the tree anew for each test
 * and gives two views of it: walk() drains nextPath() into a vector that keeps the order, and
 * find() turns the output of the find command into a set. Comparisons with find go through sets,
 * because the two need not list siblings in the same order. Tests that look at the entries
 * themselves, or at calls after the end, drive nextPath() directly.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/DirectoryStructureEnumerator.h"
#include "qlx/files/FilesTestSupport.h"

namespace {

// A tree with files, folders, hidden entries, a pipe and links, one of them
// to a folder outside the tree:
//   tree/a/1.txt  tree/a/b/2.txt  tree/a/.h.txt  tree/.hidden/3.txt  tree/c/
//   tree/pipe  tree/out -> outside/  tree/a/file-link -> outside/secret.txt
class DirectoryStructureEnumeratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = folder.path() + "/tree";
        // Parents stand before their children, since mkdir makes one level at a time.
        for (const char* dir : {"/tree", "/tree/a", "/tree/a/b", "/tree/.hidden", "/tree/c", "/outside"})
            ::mkdir((folder.path() + dir).c_str(), 0777);
        writeFile(root + "/a/1.txt", "1");
        writeFile(root + "/a/b/2.txt", "2");
        writeFile(root + "/a/.h.txt", "h");
        writeFile(root + "/.hidden/3.txt", "3");
        writeFile(folder.path() + "/outside/secret.txt", "secret");
        ::mkfifo((root + "/pipe").c_str(), 0600);
        ::symlink((folder.path() + "/outside").c_str(), (root + "/out").c_str());
        ::symlink((folder.path() + "/outside/secret.txt").c_str(), (root + "/a/file-link").c_str());
    }

    // The walk's paths, in order.
    std::vector<std::string> walk(const std::string& from, int flags, const char* ignored = nullptr)
    {
        BaseRef<DirectoryStructureEnumerator> walker =
            adoptRef(new DirectoryStructureEnumerator(baseString(from), flags));
        // Ignored names have to be known before the first nextPath().
        if (ignored)
            walker->addIgnoredName(baseString(ignored));
        std::vector<std::string> paths;
        while (BaseFile* entry = walker->nextPath())
            paths.push_back(textOf(entry->path()));
        return paths;
    }

    // The tree as find lists it. Its lines begin with the root it was given, so they compare
    // directly with the walk's paths, and by default it lists a link without following it.
    std::set<std::string> find(const std::string& arguments)
    {
        return lineSet(commandOutput("find '" + root + "' " + arguments));
    }

    static std::set<std::string> asSet(const std::vector<std::string>& paths) { return {paths.begin(), paths.end()}; }

    // Declared first and so destroyed last, after the members below.
    BaseAutoreleasePool pool;
    TemporaryFolder folder;
    std::string root;
};

TEST_F(DirectoryStructureEnumeratorTest, WalksAgreeWithFind)
{
    ASSERT_FALSE(find("-mindepth 1").empty()) << "find is missing";
    struct Case {
        int flags;
        const char* findArguments;
    };
    // Each row pairs flags with the find expression that should select the same entries. Of the
    // tree's 11 entries the rows expect 11, 4, 7, 3, 8 and 2. The second row expects
    // tree/a/b/2.txt although its folders are not returned, so leaving an entry out must not stop
    // the descent. With 4, a hidden folder takes its content with it, which is what -prune does.
    const Case cases[] = {
        {2, "-mindepth 1"},
        {2 | 8 | 32, "-type f"},
        {2 | 16, "-mindepth 1 ! -type f"},
        {2 | 8 | 16, "-mindepth 1 ! -type f ! -type d"},
        {2 | 4, "-mindepth 1 -name '.*' -prune -o -mindepth 1 -print"},
        {2 | 4 | 8 | 32, "-mindepth 1 -name '.*' -prune -o -type f -print"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> paths = walk(root, c.flags);
        // A set would hide an entry returned twice, so the sizes are compared first.
        EXPECT_EQ(paths.size(), asSet(paths).size()) << "flags " << c.flags << ": an entry came twice";
        EXPECT_EQ(asSet(paths), find(c.findArguments)) << "flags " << c.flags;
    }
    // 46 is 2 | 4 | 8 | 32, the last row again, this time against paths written out by hand and so
    // independent of find.
    EXPECT_EQ(asSet(walk(root, 46)), (std::set<std::string> {root + "/a/1.txt", root + "/a/b/2.txt"}));
}

TEST_F(DirectoryStructureEnumeratorTest, FolderComesBeforeItsContent)
{
    std::vector<std::string> paths = walk(root, 2);
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < paths.size(); ++i)
        position[paths[i]] = i;
    for (const std::string& path : paths) {
        std::string parent = path.substr(0, path.rfind('/'));
        if (parent != root) {
            // Looked up with count first, because operator[] would insert a missing parent at
            // position 0 and the order check could then pass.
            ASSERT_TRUE(position.count(parent)) << parent;
            EXPECT_LT(position[parent], position[path]) << path;
        }
    }
    // Depth first: a folder's whole content comes right after its entry.
    std::size_t a = position[root + "/a"];
    // The folder a has five entries below it, so they take the offsets 1 to 5. The subtraction is
    // unsigned: an entry placed before a would wrap to a huge value and fail too.
    for (const char* inside : {"/a/1.txt", "/a/b", "/a/b/2.txt", "/a/.h.txt", "/a/file-link"})
        EXPECT_LE(position[root + inside] - a, 5u) << inside;
}

TEST_F(DirectoryStructureEnumeratorTest, LinksAreReturnedAsThemselvesAndNeverWalked)
{
    BaseRef<DirectoryStructureEnumerator> walker = adoptRef(new DirectoryStructureEnumerator(baseString(root), 2));
    std::map<std::string, std::string> types;
    while (BaseFile* entry = walker->nextPath()) {
        std::string path = textOf(entry->path());
        EXPECT_EQ(path.find(folder.path() + "/outside"), std::string::npos) << path;
        types[path] = textOf(entry->attributes()->stringForKey(&kFileAttributeType, nullptr));
        // The name must be the link's own, file-link, and not that of the file it points to.
        EXPECT_NE(textOf(entry->attributes()->stringForKey(&kFileAttributeName, nullptr)), "secret.txt");
    }
    EXPECT_EQ(types[root + "/out"], "ft_spc");
    EXPECT_EQ(types[root + "/a/file-link"], "ft_spc");
    EXPECT_EQ(types[root + "/pipe"], "ft_spc");
    EXPECT_EQ(types[root + "/a/1.txt"], "ft_reg");
    EXPECT_EQ(types[root + "/a/b"], "ft_dir");
    EXPECT_EQ(types.count(root + "/out/secret.txt"), 0u);

    // Walking a link given as the root is the caller's choice.
    std::string linkedRoot = folder.path() + "/root-link";
    // The link is made beside the tree, not in it, so it adds no entry to either walk.
    ASSERT_EQ(::symlink(root.c_str(), linkedRoot.c_str()), 0);
    EXPECT_EQ(walk(linkedRoot, 2).size(), walk(root, 2).size());
}

TEST_F(DirectoryStructureEnumeratorTest, DotEntriesWithoutFlagTwo)
{
    std::vector<std::string> paths = walk(root + "/a", 0);
    std::multiset<std::string> names;
    for (const std::string& path : paths)
        names.insert(path.substr(path.rfind('/') + 1));
    // "." and ".." of a and of a/b, neither walked into.
    EXPECT_EQ(names.count("."), 2u);
    EXPECT_EQ(names.count(".."), 2u);
    EXPECT_EQ(names.count("2.txt"), 1u);
    // Four dot entries plus 1.txt, b, 2.txt, .h.txt and file-link make nine. Walking into a dot
    // entry would add more.
    EXPECT_EQ(paths.size(), 9u);
}

TEST_F(DirectoryStructureEnumeratorTest, IgnoredNamesAreNotReturnedButWalked)
{
    std::set<std::string> paths = asSet(walk(root, 2 | 4, "b"));
    EXPECT_EQ(paths.count(root + "/a/b"), 0u);
    EXPECT_EQ(paths.count(root + "/a/b/2.txt"), 1u);

    // Names are compared in form C.
    writeFile(root + "/c/Cafe\xCC\x81", "nfd");
    // The file on disk spells its last letter as e plus a combining accent, the ignored name as
    // one composed character. It is the only entry of c, so an empty walk means the two spellings
    // matched.
    std::set<std::string> composedIgnored = asSet(walk(root + "/c", 2, "Caf\xC3\xA9"));
    EXPECT_TRUE(composedIgnored.empty());
}

TEST_F(DirectoryStructureEnumeratorTest, RootThatIsNoFolderGivesAnEmptyWalk)
{
    EXPECT_TRUE(walk(root + "/a/1.txt", 2).empty());
    EXPECT_TRUE(walk(root + "/missing", 2).empty());
    // A folder without content looks the same to the caller as a root that cannot be walked.
    EXPECT_TRUE(walk(root + "/c", 2).empty());
}

TEST_F(DirectoryStructureEnumeratorTest, WalkEndsForGood)
{
    BaseRef<DirectoryStructureEnumerator> walker =
        adoptRef(new DirectoryStructureEnumerator(baseString(root + "/a/b"), 2));
    // a/b holds only 2.txt, so the second call already meets the end and the third checks that it
    // stays there.
    ASSERT_NE(walker->nextPath(), nullptr);
    EXPECT_EQ(walker->nextPath(), nullptr);
    EXPECT_EQ(walker->nextPath(), nullptr);
}

}  // namespace
