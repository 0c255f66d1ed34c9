#pragma once

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// Resource keys of file URLs.
inline constexpr char NSURLIsExcludedFromBackupKey[] = "NSURLIsExcludedFromBackupKey";

// A location; so far only file URLs, made from a path.
class NSURL : public NSObject {
public:
    static Ref<NSURL> fileURLWithPath(const NSString* path);

    NSString* path() const noexcept { return path_.get(); }
    bool isFileURL() const noexcept { return true; }

    // NSURLIsExcludedFromBackupKey: the simulated device makes no backups,
    // so the value is accepted for any existing item and changes nothing.
    // NO, with an error, for a missing item or another key.
    [[nodiscard]] bool setResourceValue(const NSObject* value, const char* key, Ref<NSError>* error) const;

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    // "file://" and the path.
    std::string description() const override;

private:
    explicit NSURL(Ref<NSString> path);

    const Ref<NSString> path_;
};
