// DirectoryHandle, the owner of one open folder: it lists the folder's
// entries, gives its descriptor to the "at" calls, and flushes the folder
// itself to disk (which makes a rename or an unlink inside it durable).
// Closed when it goes away. Move-only.
#pragma once

#include <dirent.h>

#include <string>
#include <vector>

#include "platform/posix/FileDescriptor.h"

class DirectoryHandle {
public:
    DirectoryHandle() = default;
    // Takes over a descriptor of an open folder; invalid (and the descriptor
    // closed) when it is not one.
    explicit DirectoryHandle(FileDescriptor folder);
    ~DirectoryHandle();

    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
    DirectoryHandle(DirectoryHandle&& other) noexcept;
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;

    // The folder at the path; `flags` may add O_NOFOLLOW. Invalid, with
    // errno set, when it cannot be opened.
    static DirectoryHandle open(const std::string& path, int flags = 0);
    // The folder `name` inside the open folder `parent` (a descriptor or
    // AT_FDCWD).
    static DirectoryHandle openAt(int parent, const std::string& name, int flags = 0);

    bool isValid() const { return folder_ != nullptr; }
    // For the "at" calls; -1 when invalid.
    int descriptor() const;

    // Every name the system lists, "." and ".." included, in its order,
    // from the start of the folder. Empty when invalid.
    std::vector<std::string> entryNames();
    // Flushes the folder's entries to disk; false when invalid or the system
    // refuses.
    [[nodiscard]] bool sync();

private:
    void close();

    DIR* folder_ = nullptr;
};
