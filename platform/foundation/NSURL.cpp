#include "platform/foundation/NSURL.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

NSURL::NSURL(Ref<NSString> path) : path_(std::move(path)) {}

Ref<NSURL> NSURL::fileURLWithPath(const NSString* path)
{
    if (!path)
        return nullptr;
    return Ref<NSURL>(new NSURL(NSString::stringWithBytes(path->text().data(), path->text().size())));
}

bool NSURL::setResourceValue(const NSObject*, const char* key, Ref<NSError>* error) const
{
    if (!key || std::string_view(key) != NSURLIsExcludedFromBackupKey) {
        NSError::report(error, NSError::posixError(EINVAL, key ? key : "(null)"));
        return false;
    }
    struct stat status;
    if (::lstat(path_->UTF8String(), &status) != 0) {
        NSError::report(error, NSError::posixError(errno, path_->text()));
        return false;
    }
    return true;
}

bool NSURL::isEqual(const NSObject* other) const
{
    const auto* url = dynamic_cast<const NSURL*>(other);
    return url && url->path_->isEqual(path_.get());
}

std::size_t NSURL::hash() const
{
    return path_->hash();
}

std::string NSURL::description() const
{
    return "file://" + path_->text();
}
