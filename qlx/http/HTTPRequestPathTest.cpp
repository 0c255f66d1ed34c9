/*
 * Checks the path rules in two ways: tables of input and expected text for targets and upload
 * names, and real folders with symbolic links for confinement. Each test opens its own pool first,
 * because the strings it passes and gets back are pool-owned. The confinement tests build their
 * tree in a temporary folder, then ask about paths by name or through open descriptors. Failures
 * print the input of the row concerned.
 */
#include "qlx/http/HTTPRequestPath.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix/DirectoryHandle.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/http/HTTPTestSupport.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Each row goes through the whole chain of cutting, decoding and normalising. "/a/./b/../c" drops
// the ".", lets ".." remove "b" and gives "/a/c"; "/a%2Fb" shows that an escaped slash separates
// segments like a plain one.
TEST(HTTPRequestPath, TargetsAreDecodedCutAndNormalised)
{
    BaseAutoreleasePool pool;
    const struct {
        const char* target;
        const char* path;
    } cases[] = {
        {"/", "/"},
        {"/index.html", "/index.html"},
        {"/a+b.txt", "/a+b.txt"},  // a path is not form data
        {"/a%2Bb.txt", "/a+b.txt"},
        {"/caf%C3%A9%20menu.pdf", "/caf\xC3\xA9 menu.pdf"},
        {"/notes.txt?x=1&y=%2e%2e", "/notes.txt"},
        {"/notes.txt#part", "/notes.txt"},
        {"/docs/", "/docs/"},
        {"/a/./b/../c", "/a/c"},
        {"//a//b", "/a/b"},
        {"/a/..", "/"},
        {"/a/b/.", "/a/b/"},
        {"/a%2Fb", "/a/b"},
        {"http://device.local:8080/x/y?q", "/x/y"},
        {"HTTP://device.local", "/"},
    };
    for (const auto& c : cases) {
        // Starting from 0 shows that an accepted target leaves the caller's variable untouched.
        int refusal = 0;
        EXPECT_EQ(textOf(HTTPRequestPath::pathFromTarget(baseString(c.target), &refusal)), c.path) << c.target;
        EXPECT_EQ(refusal, 0) << c.target;
    }
}

// The status tells the two kinds of refusal apart. In "/docs/../../etc/passwd" the first ".."
// removes "docs" and the second finds nothing to remove, hence 403; "?/a" is empty once cut at the
// "?", hence 400.
TEST(HTTPRequestPath, TargetsThatLeaveTheTopOrAreNoPathsAreRefused)
{
    BaseAutoreleasePool pool;
    const struct {
        std::string target;
        int refusal;
    } cases[] = {
        {"/../etc/passwd", 403},
        {"/docs/../../etc/passwd", 403},
        {"/%2e%2e/etc/passwd", 403},
        {"/%2E%2E%2Fetc%2Fpasswd", 403},
        {"/a/b/../../..", 403},
        {"docs/a.txt", 400},
        {"*", 400},
        {"", 400},
        {"?/a", 400},
        {"/a%zz", 400},
        {"/a%2", 400},
        {"/a%00.txt", 400},
    };
    for (const auto& c : cases) {
        int refusal = 0;
        EXPECT_EQ(HTTPRequestPath::pathFromTarget(baseString(c.target), &refusal), nullptr) << c.target;
        EXPECT_EQ(refusal, c.refusal) << c.target;
    }
    // The refusal pointer is optional, so a null target without one must not lead to a write
    // through null.
    EXPECT_EQ(HTTPRequestPath::pathFromTarget(nullptr), nullptr);
}

// Rows with escapes show that the last component is taken from the decoded name:
// "%2e%2e%2fescape.txt" is first "../escape.txt" and then "escape.txt". "folder/" is refused
// because nothing follows its last separator.
TEST(HTTPRequestPath, UploadedNamesKeepTheirLastComponentOnly)
{
    BaseAutoreleasePool pool;
    const struct {
        // A std::string can carry the NUL row, whose length of 8 is given explicitly; a plain C
        // string would end after "nul".
        std::string name;
        const char* stored;  // null: refused
    } cases[] = {
        {"route.gpx", "route.gpx"},
        {"flight plan+1.nav", "flight plan+1.nav"},
        {"../../etc/passwd", "passwd"},
        {"/etc/cron.d/job", "job"},
        {"C:\\Users\\pilot\\plan.nav", "plan.nav"},
        {"%2e%2e%2fescape.txt", "escape.txt"},
        {"quote%22d.txt", "quote\"d.txt"},
        {"100%.txt", "100%.txt"},  // a "%" that starts no escape is part of the name
        {"", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"folder/", nullptr},
        {"%2e%2e", nullptr},
        {"line%0Abreak.txt", nullptr},
        {std::string("nul\0byte", 8), nullptr},
    };
    for (const auto& c : cases) {
        BaseString* stored = HTTPRequestPath::uploadFileName(baseString(c.name));
        if (c.stored)
            EXPECT_EQ(textOf(stored), c.stored) << c.name;
        else
            EXPECT_EQ(stored, nullptr) << c.name;
    }
}

TEST(HTTPRequestPath, ConfinementFollowsLinksAndComparesWholeComponents)
{
    BaseAutoreleasePool pool;
    TemporaryFolder base;
    const std::string root = base.path() + "/root";
    writeFileBelow(base, "root/docs/a.txt", "a");
    writeFileBelow(base, "outside/secret.txt", "secret");
    // This sibling's path begins with the root's whole path, so a comparison of characters alone
    // would take it for a part of the root.
    writeFileBelow(base, "rootX/b.txt", "b");
    namespace fs = std::filesystem;
    // The links cover four cases: a folder outside, a folder inside, a target that does not exist,
    // and a second name for the root itself.
    fs::create_directory_symlink(base.path() + "/outside", root + "/out");
    fs::create_directory_symlink(root + "/docs", root + "/in");
    fs::create_symlink(base.path() + "/outside/missing.txt", root + "/dangling");
    fs::create_symlink(root, base.path() + "/root-link");

    const struct {
        std::string path;
        // For a missing path the nearest existing ancestor decides: "docs/new.txt" is inside
        // through "docs", while "out/new.txt" is outside because "out" leads out of the root.
        bool inside;
    } cases[] = {
        {root, true},
        {root + "/docs/a.txt", true},
        {root + "/docs/new.txt", true},
        {root + "/new/folder/file", true},
        {root + "/in/a.txt", true},
        {root + "/out/secret.txt", false},
        {root + "/out/new.txt", false},
        {root + "/out", false},
        {root + "/dangling", false},
        {root + "/docs/a.txt/below", true},  // nothing can exist there
        {base.path() + "/rootX/b.txt", false},
        {base.path() + "/outside", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTTPRequestPath::isInsideRoot(baseString(root), baseString(c.path)), c.inside) << c.path;

    // A root that is itself a link is judged by where it leads.
    EXPECT_TRUE(
        HTTPRequestPath::isInsideRoot(baseString(base.path() + "/root-link"), baseString(root + "/docs/a.txt")));
    // A root that cannot be resolved contains nothing, even for a path that exists.
    EXPECT_FALSE(
        HTTPRequestPath::isInsideRoot(baseString(base.path() + "/missing-root"), baseString(root + "/docs/a.txt")));
}

// An open folder is judged where it is now, not by the path it was opened
// at: moved out of the root it is outside, removed it is nowhere.
TEST(HTTPRequestPath, AnOpenFolderIsJudgedWhereItIs)
{
    BaseAutoreleasePool pool;
    TemporaryFolder base;
    const std::string root = base.path() + "/root";
    writeFileBelow(base, "root/docs/a.txt", "a");
    writeFileBelow(base, "root/gone/b.txt", "b");
    writeFileBelow(base, "outside/c.txt", "c");
    namespace fs = std::filesystem;
    fs::create_directory_symlink(root + "/docs", root + "/in");
    fs::create_directory_symlink(base.path() + "/outside", root + "/out");

    const struct {
        std::string path;
        bool inside;
    } cases[] = {
        {root, true},
        {root + "/docs", true},
        {root + "/in", true},
        {root + "/out", false},
        {base.path(), false},
    };
    for (const auto& c : cases) {
        // Opening "in" or "out" yields the folder the link leads to, so the descriptor is judged
        // by that folder and not by the link's own place.
        DirectoryHandle folder = DirectoryHandle::open(c.path);
        ASSERT_TRUE(folder.isValid()) << c.path;
        EXPECT_EQ(HTTPRequestPath::isOpenFolderInsideRoot(baseString(root), folder.descriptor()), c.inside) << c.path;
    }

    // The folder must be opened before the rename: the same descriptor then refers to a folder
    // that now lies outside.
    DirectoryHandle docs = DirectoryHandle::open(root + "/docs");
    fs::rename(root + "/docs", base.path() + "/moved");
    EXPECT_FALSE(HTTPRequestPath::isOpenFolderInsideRoot(baseString(root), docs.descriptor()));
    DirectoryHandle gone = DirectoryHandle::open(root + "/gone");
    fs::remove_all(root + "/gone");
    EXPECT_FALSE(HTTPRequestPath::isOpenFolderInsideRoot(baseString(root), gone.descriptor()));
    // A negative descriptor stands for no open folder and is refused before a "/proc" entry is
    // built.
    EXPECT_FALSE(HTTPRequestPath::isOpenFolderInsideRoot(baseString(root), -1));
}

}  // namespace
