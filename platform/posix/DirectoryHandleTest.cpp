/*
 * Checks listing, moving, opening and flushing of folder handles against real folders, including
 * what an invalid or moved-from handle answers. Failed opens are compared by errno, so nothing may
 * disturb it between the open and the check.
 */
#include "platform/posix/DirectoryHandle.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/TemporaryFolder.h"

namespace {

// The system lists entries in no promised order, so listings are sorted before comparison.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DirectoryHandleTest, ListsAFolderAndOpensFoldersInsideIt)
{
    TemporaryFolder folder;
    std::filesystem::create_directory(folder.file("inner"));
    TemporaryFolder::write(folder.file("file"), "x");
    TemporaryFolder::write(folder.file("inner/deep"), "y");

    DirectoryHandle handle = DirectoryHandle::open(folder.path());
    ASSERT_TRUE(handle.isValid());
    const std::vector<std::string> expected {".", "..", "file", "inner"};
    EXPECT_EQ(sorted(handle.entryNames()), expected);
    EXPECT_EQ(sorted(handle.entryNames()), expected);  // each listing starts again

    DirectoryHandle inner = DirectoryHandle::openAt(handle.descriptor(), "inner");
    ASSERT_TRUE(inner.isValid());
    EXPECT_EQ(sorted(inner.entryNames()), (std::vector<std::string> {".", "..", "deep"}));

    DirectoryHandle moved(std::move(inner));
    EXPECT_FALSE(inner.isValid());
    EXPECT_EQ(inner.descriptor(), -1);
    EXPECT_TRUE(inner.entryNames().empty());
    ASSERT_TRUE(moved.isValid());
    // The assignment closes the listing of "inner" that `moved` held and takes over the outer
    // folder's.
    moved = std::move(handle);
    EXPECT_EQ(sorted(moved.entryNames()), expected);
}

TEST(DirectoryHandleTest, WhatIsNotAFolderDoesNotOpen)
{
    TemporaryFolder folder;
    TemporaryFolder::write(folder.file("file"), "x");
    std::filesystem::create_directory_symlink(folder.path(), folder.file("link"));
    struct Case {
        std::string path;
        int flags;
        int error;
    };
    // With O_DIRECTORY also set, an unfollowed link is reported as ENOTDIR, not ELOOP. Without
    // O_NOFOLLOW the same link opens, as the last check shows.
    const Case cases[] = {
        {folder.file("file"), 0, ENOTDIR},
        {folder.file("missing"), 0, ENOENT},
        {folder.file("link"), O_NOFOLLOW, ENOTDIR},
    };
    for (const Case& c : cases) {
        // Cleared so that an error left by an earlier case cannot pass for this one's.
        errno = 0;
        DirectoryHandle handle = DirectoryHandle::open(c.path, c.flags);
        EXPECT_FALSE(handle.isValid()) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        EXPECT_FALSE(handle.sync()) << c.path;
    }
    EXPECT_TRUE(DirectoryHandle::open(folder.file("link")).isValid());
}

TEST(DirectoryHandleTest, SyncFlushesAnOpenFolder)
{
    TemporaryFolder folder;
    DirectoryHandle handle = DirectoryHandle::open(folder.path());
    EXPECT_TRUE(handle.sync());
    EXPECT_FALSE(DirectoryHandle().sync());
    // A descriptor that is not a folder gives no handle, and is closed.
    TemporaryFolder::write(folder.file("file"), "x");
    const int file = ::open(folder.file("file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    EXPECT_FALSE(DirectoryHandle(FileDescriptor(file)).isValid());
    // The plain number was kept to ask about it after the owner is gone; no descriptor is opened
    // in between that could reuse it.
    EXPECT_EQ(::fcntl(file, F_GETFD), -1);
}

}  // namespace
