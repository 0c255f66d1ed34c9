#pragma once

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// Resource keys of file URLs.
inline constexpr char NSURLIsExcludedFromBackupKey[] = "NSURLIsExcludedFromBackupKey";

// A location: a file URL made from a path, or any URL "scheme://host/path?query"
// made from its text.
class NSURL : public NSObject {
public:
    static Ref<NSURL> fileURLWithPath(const NSString* path);
    // nil when the text has no scheme ("letters, digits, '+', '-', '.'" then
    // ':', beginning with a letter). The path is percent-decoded; "file" URLs
    // are file URLs.
    static Ref<NSURL> URLWithString(const NSString* text);

    // The decoded path; empty (not nil) for a URL without one.
    NSString* path() const noexcept { return path_.get(); }
    bool isFileURL() const noexcept { return scheme_ == "file"; }
    // The scheme in lower case, the host as written (empty when none) and the
    // query after '?' (empty when none).
    const std::string& scheme() const noexcept { return scheme_; }
    const std::string& host() const noexcept { return host_; }
    const std::string& query() const noexcept { return query_; }
    // The whole text (for a file URL, "file://" and the path).
    Ref<NSString> absoluteString() const;

    // NSURLIsExcludedFromBackupKey: the simulated device makes no backups,
    // so the value is accepted for any existing item and changes nothing.
    // NO, with an error, for a missing item or another key.
    [[nodiscard]] bool setResourceValue(const NSObject* value, const char* key, Ref<NSError>* error) const;

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    // The absolute text.
    std::string description() const override;

private:
    explicit NSURL(Ref<NSString> path);
    NSURL(std::string text, std::string scheme, std::string host, Ref<NSString> path, std::string query);

    const std::string text_;
    const std::string scheme_, host_;
    const Ref<NSString> path_;
    const std::string query_;
};
