#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

namespace nslog_detail {

// One argument of a log line, as the formatter sees it. Arguments are taken
// with their real types, so a length modifier in the format ("%ld", "%lld")
// never has to match the argument's size.
struct Argument {
    enum class Type { Integer, Floating, Text, Object, Pointer };
    Type type;
    bool isSigned = false;
    long long signedValue = 0;
    unsigned long long unsignedValue = 0;  // the bits of the value in its own width
    double floating = 0;
    std::string text = {};  // Text: the characters; Object: the description, "(null)" for nil
    const void* pointer = nullptr;
};

Argument objectArgument(const NSObject* object);
Argument textArgument(const char* text);
std::string format(const char* format, const std::vector<Argument>& arguments);
void write(const std::string& message);

template <class T>
inline constexpr bool isRef = false;
template <class T>
inline constexpr bool isRef<Ref<T>> = true;

template <class T>
Argument makeArgument(const T& value)
{
    if constexpr (isRef<T>) {
        return objectArgument(value.get());
    } else if constexpr (std::is_convertible_v<const T&, const NSObject*>) {
        return objectArgument(value);
    } else if constexpr (std::is_convertible_v<const T&, const char*>) {
        return textArgument(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        std::string_view text = value;
        return Argument{.type = Argument::Type::Text, .text = std::string(text)};
    } else if constexpr (std::is_same_v<T, bool>) {
        return Argument{.type = Argument::Type::Integer, .isSigned = true, .signedValue = value, .unsignedValue = value};
    } else if constexpr (std::is_integral_v<T>) {
        return Argument{.type = Argument::Type::Integer,
                        .isSigned = std::is_signed_v<T>,
                        .signedValue = static_cast<long long>(value),
                        .unsignedValue = static_cast<std::make_unsigned_t<T>>(value)};
    } else if constexpr (std::is_enum_v<T>) {
        return makeArgument(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        return Argument{.type = Argument::Type::Floating, .floating = static_cast<double>(value)};
    } else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
        return Argument{.type = Argument::Type::Pointer, .pointer = static_cast<const void*>(value)};
    } else {
        static_assert(!sizeof(T), "NSLog cannot print this type");
    }
}

}  // namespace nslog_detail

// The platform log: a printf-style line reported through Diagnostics (info,
// "platform.foundation"), which by default writes it on the standard error
// output after a time stamp and the process's name and ids. Besides the conversions of
// printf, "%@" prints an object's description (or a string); an argument that
// does not suit its conversion prints as "<bad %x argument>" and a missing one as
// "<missing %x argument>". Numbers are written the same whatever the process's
// locale.
template <class... Args>
void NSLog(const char* format, const Args&... arguments)
{
    nslog_detail::write(nslog_detail::format(format, {nslog_detail::makeArgument(arguments)...}));
}
