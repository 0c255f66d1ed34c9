#include "platform/foundation/NSData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

NSData::NSData(std::string bytes) : bytes_(std::move(bytes)) {}

Ref<NSData> NSData::dataWithBytes(const void* bytes, std::size_t length)
{
    return Ref<NSData>(new NSData(length ? std::string(static_cast<const char*>(bytes), length) : std::string()));
}

bool NSData::isEqual(const NSObject* other) const
{
    const auto* data = dynamic_cast<const NSData*>(other);
    return data && data->bytes_ == bytes_;
}

std::size_t NSData::hash() const
{
    return std::hash<std::string>{}(bytes_);
}

Ref<NSData> NSData::dataWithContentsOfFile(const std::string& path, Ref<NSError>* error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string bytes;
    ssize_t n = fd < 0 ? -1 : 0;
    char block[8192];
    while (fd >= 0 && ((n = ::read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0)
            bytes.append(block, static_cast<std::size_t>(n));
    int code = errno;
    if (fd >= 0)
        ::close(fd);
    if (n < 0) {
        NSError::report(error, NSError::posixError(code, path));
        return nullptr;
    }
    return Ref<NSData>(new NSData(std::move(bytes)));
}

bool NSData::writeToFile(const std::string& path, mode_t permissions, Ref<NSError>* error) const
{
    std::size_t slash = path.rfind('/');
    std::string staging = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".NSData-XXXXXX";
    int fd = ::mkstemp(staging.data());
    if (fd < 0) {
        NSError::report(error, NSError::posixError(errno, path));
        return false;
    }
    bool written = ::fchmod(fd, permissions) == 0;
    for (std::size_t done = 0; written && done < bytes_.size();) {
        ssize_t n = ::write(fd, bytes_.data() + done, bytes_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written)
            done += static_cast<std::size_t>(n);
    }
    written = written && ::fsync(fd) == 0;
    int code = errno;
    written = ::close(fd) == 0 && written;
    if (written && ::rename(staging.c_str(), path.c_str()) == 0)
        return true;
    code = written ? errno : code;
    ::unlink(staging.c_str());
    NSError::report(error, NSError::posixError(code ? code : EIO, path));
    return false;
}
