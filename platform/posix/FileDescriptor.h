// FileDescriptor, the owner of one system file descriptor: it closes the
// descriptor when it goes away or is given another. Move-only.
#pragma once

#include <unistd.h>

#include <utility>

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() { reset(); }

    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    int get() const { return descriptor_; }
    bool isValid() const { return descriptor_ >= 0; }

    // Closes the descriptor held (if any) and takes the new one.
    void reset(int descriptor = -1)
    {
        const int old = std::exchange(descriptor_, descriptor);
        if (old >= 0)
            ::close(old);
    }
    // Closes the descriptor held and tells whether the system closed it
    // cleanly (true when none was held). A written file's last bytes can be
    // lost in a close that fails, so writers must look at this. The
    // descriptor is given up either way.
    [[nodiscard]] bool close()
    {
        const int old = release();
        return old < 0 || ::close(old) == 0;
    }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_ = -1;
};
