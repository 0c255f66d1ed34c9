#pragma once

#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

inline constexpr char NSPOSIXErrorDomain[] = "NSPOSIXErrorDomain";
inline constexpr char NSCocoaErrorDomain[] = "NSCocoaErrorDomain";

// What went wrong in a platform call: a domain, a code within it and a text
// for people. Handed out through an optional `Ref<NSError>*` argument.
class NSError : public NSObject {
public:
    static Ref<NSError> errorWithDomain(std::string domain, long code, std::string localizedDescription);
    // An error of the POSIX domain for `errno` value `code`, its text the
    // system's message for it, after `context` (a path, say) when given.
    static Ref<NSError> posixError(int code, const std::string& context);
    // Stores the error in `*out` when the caller asked for it.
    static void report(Ref<NSError>* out, Ref<NSError> error);

    const std::string& domain() const noexcept { return domain_; }
    long code() const noexcept { return code_; }
    const std::string& localizedDescription() const noexcept { return description_; }

    // Error Domain=<domain> Code=<code> "<text>"
    std::string description() const override;

private:
    NSError(std::string domain, long code, std::string localizedDescription);

    const std::string domain_;
    const long code_;
    const std::string description_;
};
