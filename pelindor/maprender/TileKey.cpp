#include "pelindor/maprender/TileKey.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

void appendDegrees(std::string& target, double value)
{
    char digits[64];
    // Adding 0 turns a negative zero into "0.0000".
    const auto end = std::to_chars(digits, digits + sizeof digits, value + 0.0, std::chars_format::fixed, 4).ptr;
    target.append(digits, end);
}

// The number at the start of the piece, as the loose text readers do: what
// follows it is ignored; no number reads as 0.
template <class T>
T leadingNumber(std::string_view piece)
{
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    T value {};
    const auto result = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    return result.ec == std::errc() ? value : T {};
}

int truncatedDegrees(double value)
{
    // Keys come from outside: a corner beyond any integer folder clamps.
    constexpr double limit = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(std::clamp(value, -limit, limit)));
}

} // namespace

TileKey::TileKey(std::string_view text, int code, double longitude, double latitude)
    : text_(text), code_(code), longitude_(longitude), latitude_(latitude)
{
}

std::string TileKey::text(int code, double longitude, double latitude)
{
    const double wrapped = longitude - 360.0 * std::floor((longitude + 180.0) / 360.0);
    std::string key = std::to_string(code);
    key += '_';
    appendDegrees(key, wrapped);
    key += '_';
    appendDegrees(key, latitude);
    return key;
}

std::optional<TileKey> TileKey::parse(std::string_view text)
{
    const std::size_t first = text.find('_');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t second = text.find('_', first + 1);
    if (second == std::string_view::npos || text.find('_', second + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view pieces[3] = {text.substr(0, first), text.substr(first + 1, second - first - 1),
                                        text.substr(second + 1)};
    const double longitude = leadingNumber<double>(pieces[1]);
    const double latitude = leadingNumber<double>(pieces[2]);
    if (!std::isfinite(longitude) || !std::isfinite(latitude))
        return std::nullopt;
    return TileKey(text, leadingNumber<int>(pieces[0]), longitude, latitude);
}

double TileKey::span(int code)
{
    if (code >= 1)
        return code / 16.0;
    return code == 0 ? 1.0 / 32.0 : 1.0 / 64.0;
}

int TileKey::folderLongitude() const
{
    return truncatedDegrees(longitude_);
}

int TileKey::folderLatitude() const
{
    return truncatedDegrees(latitude_);
}

std::string TileKey::folderPath(const char* extension) const
{
    return std::to_string(folderLongitude()) + '/' + std::to_string(folderLatitude()) + '/' + text_ + '.' + extension;
}

std::string TileKey::packagePath(const char* extension) const
{
    return '/' + folderPath(extension);
}

std::optional<TileKey::ParentCut> TileKey::parentCut() const
{
    int parent;
    if (code_ >= 1 && code_ <= 3)
        parent = 4;
    else if (code_ >= 4 && code_ <= 15)
        parent = 16;
    else if (code_ >= 16 && code_ <= 63)
        parent = 64;
    else
        return std::nullopt;
    const double parentSpan = span(parent);
    const double parentLongitude = std::floor(longitude_ / parentSpan) * parentSpan;
    const double parentLatitude = std::floor(latitude_ / parentSpan) * parentSpan;
    const double size = span(code_) / parentSpan;
    return ParentCut {text(parent, parentLongitude, parentLatitude), (longitude_ - parentLongitude) / parentSpan,
                      1.0 - (latitude_ - parentLatitude) / parentSpan - size, size};
}
