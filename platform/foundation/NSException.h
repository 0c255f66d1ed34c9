#pragma once

#include <exception>
#include <string>

inline constexpr char NSInvalidArgumentException[] = "NSInvalidArgumentException";
inline constexpr char NSRangeException[] = "NSRangeException";
inline constexpr char NSInternalInconsistencyException[] = "NSInternalInconsistencyException";

// The platform's exception: a name that says which kind of fault, and a reason.
// Thrown and caught by value.
class NSException : public std::exception {
public:
    NSException(std::string name, std::string reason);

    const std::string& name() const noexcept { return name_; }
    const std::string& reason() const noexcept { return reason_; }
    const char* what() const noexcept override;

private:
    std::string name_;
    std::string reason_;
};
