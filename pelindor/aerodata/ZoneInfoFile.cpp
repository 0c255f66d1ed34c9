#include "pelindor/aerodata/ZoneInfoFile.h"

#include <algorithm>
#include <fstream>
#include <limits>

namespace {

constexpr size_t kHeaderSize = 44;
constexpr size_t kTimeTypeSize = 6;
// The largest zones take a few kilobytes; anything far larger is no zone.
constexpr size_t kMaxFileSize = 1 << 20;
constexpr size_t kMaxNameLength = 255;

uint64_t bigEndian(std::string_view data, size_t at, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = value << 8 | static_cast<uint8_t>(data[at + i]);
    return value;
}

// A signed big-endian integer of 4 or 8 bytes.
int64_t signedBigEndian(std::string_view data, size_t at, size_t width)
{
    const uint64_t value = bigEndian(data, at, width);
    return width == 4 ? static_cast<int32_t>(static_cast<uint32_t>(value)) : static_cast<int64_t>(value);
}

struct Header {
    char version = 0;
    uint64_t utcIndicators = 0, standardIndicators = 0, leapSeconds = 0, transitions = 0, types = 0,
             designationBytes = 0;

    // The bytes of the data block after the header, with times of `timeSize` bytes.
    uint64_t dataSize(uint64_t timeSize) const
    {
        return transitions * (timeSize + 1) + types * kTimeTypeSize + designationBytes
            + leapSeconds * (timeSize + 4) + standardIndicators + utcIndicators;
    }
};

std::optional<Header> readHeader(std::string_view data, size_t at)
{
    if (data.size() < at || data.size() - at < kHeaderSize || data.substr(at, 4) != "TZif")
        return std::nullopt;
    Header header;
    header.version = data[at + 4];
    uint64_t* const counts[] = {&header.utcIndicators, &header.standardIndicators, &header.leapSeconds,
        &header.transitions, &header.types, &header.designationBytes};
    size_t field = at + 20;
    for (uint64_t* count : counts) {
        *count = bigEndian(data, field, 4);
        field += 4;
    }
    return header;
}

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
        || c == '+' || c == '-';
}

} // namespace

bool ZoneInfoFile::isValidName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    for (size_t start = 0;;) {
        const size_t slash = name.find('/', start);
        const std::string_view part = name.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty() || part == "." || part == ".." || !std::all_of(part.begin(), part.end(), isNameCharacter))
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

std::optional<ZoneInfoFile> ZoneInfoFile::load(std::string_view name, const std::string& folder)
{
    if (!isValidName(name))
        return std::nullopt;
    std::ifstream file(folder + "/" + std::string(name), std::ios::binary);
    std::string data;
    char chunk[4096];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        data.append(chunk, static_cast<size_t>(file.gcount()));
        if (data.size() > kMaxFileSize)
            return std::nullopt;
    }
    return parse(data);
}

std::optional<ZoneInfoFile> ZoneInfoFile::parse(std::string_view data)
{
    std::optional<Header> header = readHeader(data, 0);
    if (!header)
        return std::nullopt;
    size_t at = kHeaderSize;
    uint64_t timeSize = 4;
    const bool withFooter = header->version != '\0';
    if (withFooter) {
        // Version 2 and later repeat everything with 64-bit times after the
        // version 1 block: only that second part is read.
        const uint64_t firstBlock = header->dataSize(4);
        if (firstBlock > data.size() - at)
            return std::nullopt;
        at += firstBlock;
        header = readHeader(data, at);
        if (!header)
            return std::nullopt;
        at += kHeaderSize;
        timeSize = 8;
    }
    if (header->types == 0 || header->types > 256 || header->dataSize(timeSize) > data.size() - at)
        return std::nullopt;

    ZoneInfoFile zone;
    const size_t typeIndexesAt = at + header->transitions * timeSize;
    for (size_t i = 0; i < header->transitions; ++i) {
        const int64_t moment = signedBigEndian(data, at + i * timeSize, timeSize);
        const auto type = static_cast<uint8_t>(data[typeIndexesAt + i]);
        if ((!zone.transitions_.empty() && moment <= zone.transitions_.back()) || type >= header->types)
            return std::nullopt;
        zone.transitions_.push_back(moment);
        zone.transitionTypes_.push_back(type);
    }
    const size_t typesAt = typeIndexesAt + header->transitions;
    for (size_t i = 0; i < header->types; ++i) {
        const int64_t offset = signedBigEndian(data, typesAt + i * kTimeTypeSize, 4);
        if (offset == std::numeric_limits<int32_t>::min())
            return std::nullopt;
        zone.typeOffsets_.push_back(static_cast<int32_t>(offset));
    }
    if (!withFooter)
        return zone;

    // The footer: a POSIX rule between two newlines, possibly empty.
    at += header->dataSize(timeSize);
    if (at >= data.size() || data[at] != '\n')
        return std::nullopt;
    const size_t end = data.find('\n', at + 1);
    if (end == std::string_view::npos)
        return std::nullopt;
    // A rule this reader does not know leaves the transitions to answer.
    if (end > at + 1)
        zone.footer_ = PosixTimeZoneRule::parse(data.substr(at + 1, end - at - 1));
    return zone;
}

int64_t ZoneInfoFile::offsetAt(int64_t moment) const
{
    if (transitions_.empty())
        return footer_ ? footer_->offsetAt(moment) : typeOffsets_[0];
    if (moment < transitions_.front())
        return typeOffsets_[0];
    if (footer_ && moment > transitions_.back())
        return footer_->offsetAt(moment);
    const auto after = std::upper_bound(transitions_.begin(), transitions_.end(), moment);
    return typeOffsets_[transitionTypes_[static_cast<size_t>(after - transitions_.begin()) - 1]];
}
