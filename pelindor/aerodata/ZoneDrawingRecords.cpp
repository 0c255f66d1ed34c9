#include "pelindor/aerodata/ZoneDrawingRecords.h"

#include <bit>

#include "pelindor/aerodata/MaskedBlob.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/Base64.h"
#include "qlx/io/BaseBuffer.h"

namespace {

template <typename Word>
void appendLittleEndian(std::string& out, Word word)
{
    for (std::size_t i = 0; i < sizeof word; ++i)
        out.push_back(static_cast<char>(static_cast<uint8_t>(word >> (8 * i))));
}

template <typename Word>
Word loadLittleEndian(const uint8_t* bytes)
{
    Word word = 0;
    for (std::size_t i = 0; i < sizeof word; ++i)
        word |= static_cast<Word>(bytes[i]) << (8 * i);
    return word;
}

void appendDouble(std::string& out, double value) { appendLittleEndian(out, std::bit_cast<uint64_t>(value)); }
void appendFloat(std::string& out, float value) { appendLittleEndian(out, std::bit_cast<uint32_t>(value)); }
double loadDouble(const uint8_t* bytes) { return std::bit_cast<double>(loadLittleEndian<uint64_t>(bytes)); }
float loadFloat(const uint8_t* bytes) { return std::bit_cast<float>(loadLittleEndian<uint32_t>(bytes)); }

std::size_t recordSize(uint8_t type)
{
    switch (type) {
    case ZoneDrawingRecord::Arc:
        return ZoneDrawingRecords::kArcRecordSize;
    case ZoneDrawingRecord::Circle:
        return ZoneDrawingRecords::kCircleRecordSize;
    default:
        return ZoneDrawingRecords::kPointRecordSize;
    }
}

} // namespace

ZoneDrawingRecord ZoneDrawingRecord::lineTo(double longitude, double latitude)
{
    ZoneDrawingRecord record;
    record.longitude = longitude;
    record.latitude = latitude;
    return record;
}

ZoneDrawingRecord ZoneDrawingRecord::moveTo(double longitude, double latitude)
{
    ZoneDrawingRecord record = lineTo(longitude, latitude);
    record.type = MoveTo;
    return record;
}

ZoneDrawingRecord ZoneDrawingRecord::arc(double centreLongitude, double centreLatitude, float startBearing,
                                         float endBearing, float radius, bool clockwise)
{
    ZoneDrawingRecord record = lineTo(centreLongitude, centreLatitude);
    record.type = Arc;
    record.startBearing = startBearing;
    record.endBearing = endBearing;
    record.radius = radius;
    record.clockwise = clockwise;
    return record;
}

ZoneDrawingRecord ZoneDrawingRecord::circle(double centreLongitude, double centreLatitude, float radius)
{
    ZoneDrawingRecord record = lineTo(centreLongitude, centreLatitude);
    record.type = Circle;
    record.radius = radius;
    return record;
}

std::string ZoneDrawingRecords::encode(const std::vector<ZoneDrawingRecord>& records)
{
    std::string out;
    out.reserve(records.size() * kArcRecordSize);
    for (const ZoneDrawingRecord& record : records) {
        out.push_back(static_cast<char>(record.type));
        appendDouble(out, record.longitude);
        appendDouble(out, record.latitude);
        if (record.type == ZoneDrawingRecord::Arc) {
            appendFloat(out, record.startBearing);
            appendFloat(out, record.endBearing);
            appendFloat(out, record.radius);
            out.push_back(record.clockwise ? 0 : 1);
        } else if (record.type == ZoneDrawingRecord::Circle) {
            appendFloat(out, record.radius);
        }
    }
    return out;
}

std::vector<ZoneDrawingRecord> ZoneDrawingRecords::decode(const void* bytes, std::size_t length)
{
    std::vector<ZoneDrawingRecord> records;
    const auto* data = static_cast<const uint8_t*>(bytes);
    std::size_t offset = 0;
    while (offset < length) {
        const uint8_t type = data[offset];
        const std::size_t size = recordSize(type);
        if (size > length - offset)
            break;
        const uint8_t* fields = data + offset + 1;
        offset += size;
        if (type > ZoneDrawingRecord::Circle)
            continue;
        ZoneDrawingRecord record = ZoneDrawingRecord::lineTo(loadDouble(fields), loadDouble(fields + 8));
        record.type = static_cast<ZoneDrawingRecord::Type>(type);
        if (type == ZoneDrawingRecord::Arc) {
            record.startBearing = loadFloat(fields + 16);
            record.endBearing = loadFloat(fields + 20);
            record.radius = loadFloat(fields + 24);
            record.clockwise = fields[28] == 0;
        } else if (type == ZoneDrawingRecord::Circle) {
            record.radius = loadFloat(fields + 16);
        }
        records.push_back(record);
    }
    return records;
}

BaseString* ZoneDrawingRecords::outlineText(const std::vector<ZoneDrawingRecord>& records, uint32_t word)
{
    const std::string blob = maskedBytes(encode(records), word);
    return base64Encode(blob.data(), blob.size());
}

std::optional<std::vector<ZoneDrawingRecord>> ZoneDrawingRecords::fromOutlineText(const BaseString* text)
{
    if (!text)
        return std::nullopt;
    const BaseBuffer* payload = dataFromMaskedBuffer(base64DecodeString(text));
    if (!payload)
        return std::nullopt;
    return decode(payload->bytes(), payload->length());
}
