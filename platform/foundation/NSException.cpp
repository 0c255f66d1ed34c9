#include "platform/foundation/NSException.h"

NSException::NSException(std::string name, std::string reason)
    : name_(std::move(name)), reason_(std::move(reason))
{
}

const char* NSException::what() const noexcept
{
    return reason_.c_str();
}
