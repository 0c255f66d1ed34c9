#include "platform/foundation/NSError.h"

#include <cstring>

NSError::NSError(std::string domain, long code, std::string localizedDescription)
    : domain_(std::move(domain)), code_(code), description_(std::move(localizedDescription))
{
}

Ref<NSError> NSError::errorWithDomain(std::string domain, long code, std::string localizedDescription)
{
    return Ref<NSError>(new NSError(std::move(domain), code, std::move(localizedDescription)));
}

Ref<NSError> NSError::posixError(int code, const std::string& context)
{
    // strerror_r of GNU returns the text, which may not be the buffer.
    char buffer[256];
    std::string text = ::strerror_r(code, buffer, sizeof buffer);
    if (!context.empty())
        text = context + ": " + text;
    return errorWithDomain(NSPOSIXErrorDomain, code, std::move(text));
}

void NSError::report(Ref<NSError>* out, Ref<NSError> error)
{
    if (out)
        *out = std::move(error);
}

std::string NSError::description() const
{
    return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + description_ + "\"";
}
