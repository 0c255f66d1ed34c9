/*
 * Wraps a directory stream that also owns the folder's descriptor. Both ways to open by path end
 * in the descriptor constructor, and a failure on the way leaves a null stream, which the other
 * methods accept.
 */
#include "platform/posix/DirectoryHandle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

DirectoryHandle::DirectoryHandle(FileDescriptor folder)
{
    // When fdopendir fails, `folder` keeps the descriptor and closes it on return. Releasing it on
    // success prevents a second close, since closedir closes it too.
    if (folder.isValid() && (folder_ = ::fdopendir(folder.get())))
        folder.release();  // the listing owns it now
}

DirectoryHandle::~DirectoryHandle()
{
    close();
}

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept : folder_(std::exchange(other.folder_, nullptr)) {}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept
{
    if (this != &other) {
        close();
        folder_ = std::exchange(other.folder_, nullptr);
    }
    return *this;
}

DirectoryHandle DirectoryHandle::open(const std::string& path, int flags)
{
    return openAt(AT_FDCWD, path, flags);
}

DirectoryHandle DirectoryHandle::openAt(int parent, const std::string& name, int flags)
{
    int descriptor;
    do
        descriptor = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    while (descriptor < 0 && errno == EINTR);
    return DirectoryHandle(FileDescriptor(descriptor));
}

int DirectoryHandle::descriptor() const
{
    return folder_ ? ::dirfd(folder_) : -1;
}

std::vector<std::string> DirectoryHandle::entryNames()
{
    std::vector<std::string> names;
    if (!folder_)
        return names;
    ::rewinddir(folder_);
    // The name is copied at once because a later readdir may overwrite the entry.
    while (const dirent* entry = ::readdir(folder_))
        names.emplace_back(entry->d_name);
    return names;
}

bool DirectoryHandle::sync()
{
    return folder_ && ::fsync(::dirfd(folder_)) == 0;
}

void DirectoryHandle::close()
{
    if (folder_)
        ::closedir(std::exchange(folder_, nullptr));
}
