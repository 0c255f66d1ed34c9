#include "platform/posix/FileDescriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

bool isOpenDescriptor(int descriptor)
{
    return ::fcntl(descriptor, F_GETFD) != -1;
}

// Both ends of a new pipe.
std::pair<int, int> makePipe()
{
    int ends[2] = {-1, -1};
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    return {ends[0], ends[1]};
}

TEST(FileDescriptorTest, MovingHandsOverTheOneDescriptor)
{
    auto [readEnd, writeEnd] = makePipe();
    FileDescriptor first(readEnd);
    FileDescriptor moved(std::move(first));
    EXPECT_FALSE(first.isValid());
    EXPECT_EQ(first.get(), -1);
    ASSERT_EQ(moved.get(), readEnd);

    // Assignment closes what the target held and takes the other's.
    FileDescriptor other(writeEnd);
    other = std::move(moved);
    EXPECT_FALSE(moved.isValid());
    EXPECT_EQ(other.get(), readEnd);
    EXPECT_FALSE(isOpenDescriptor(writeEnd));
    EXPECT_TRUE(isOpenDescriptor(readEnd));

    other = std::move(other);  // a no-op, not a close
    EXPECT_TRUE(isOpenDescriptor(readEnd));
    {
        FileDescriptor last(std::move(other));
    }
    EXPECT_FALSE(isOpenDescriptor(readEnd));
}

TEST(FileDescriptorTest, ReleaseResetAndCloseReportingFailure)
{
    auto [readEnd, writeEnd] = makePipe();
    FileDescriptor held(readEnd);
    EXPECT_EQ(held.release(), readEnd);
    EXPECT_FALSE(held.isValid());
    EXPECT_TRUE(isOpenDescriptor(readEnd));

    held.reset(readEnd);
    held.reset(writeEnd);
    EXPECT_FALSE(isOpenDescriptor(readEnd));
    EXPECT_TRUE(held.close());
    EXPECT_FALSE(isOpenDescriptor(writeEnd));
    EXPECT_FALSE(held.isValid());
    EXPECT_TRUE(held.close());  // nothing held, nothing lost

    // A close the system refuses is reported, and the owner lets go anyway.
    const int notOpen = ::dup(STDERR_FILENO);
    ASSERT_GE(notOpen, 0);
    ::close(notOpen);
    FileDescriptor stale(notOpen);
    EXPECT_FALSE(stale.close());
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(stale.isValid());
}

}  // namespace
