#include "platform/foundation/NSData.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/posix/AtomicFileWriter.h"
#include "platform/posix/FileDescriptor.h"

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
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string bytes;
    ssize_t n = file.isValid() ? 0 : -1;
    char block[8192];
    while (file.isValid() && ((n = ::read(file.get(), block, sizeof block)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0)
            bytes.append(block, static_cast<std::size_t>(n));
    if (n < 0) {
        NSError::report(error, NSError::posixError(errno, path));
        return nullptr;
    }
    return Ref<NSData>(new NSData(std::move(bytes)));
}

bool NSData::writeToFile(const std::string& path, mode_t permissions, Ref<NSError>* error) const
{
    AtomicFileWriter file(path, AtomicFileWriter::Permissions::exactly(permissions));
    if (file.write(bytes_.data(), bytes_.size()) && file.commit())
        return true;
    NSError::report(error, NSError::posixError(file.error(), path));
    return false;
}
