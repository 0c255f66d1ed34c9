#include "tools/map_package/CityReader.h"

#include <fstream>
#include <iterator>

namespace {

class Cursor {
public:
    Cursor(const uint8_t* begin, const uint8_t* end) : at_(begin), end_(end) {}
    bool done() const { return at_ >= end_; }
    const uint8_t* at() const { return at_; }
    bool varint(uint64_t& value)
    {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ >= end_)
                return false;
            const uint8_t byte = *at_++;
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }
    bool bytes(uint64_t length, const uint8_t*& start)
    {
        if (length > static_cast<uint64_t>(end_ - at_))
            return false;
        start = at_;
        at_ += length;
        return true;
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
};

int64_t zigzag(uint64_t value)
{
    return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}

}  // namespace

bool CityReader::read(const std::string& path, const GeoBox& extent, std::vector<Place>& places, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + " (run scripts/setup to fetch the map data, or use --synthetic)";
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!parse(bytes, extent, places, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool CityReader::parse(const std::vector<uint8_t>& bytes, const GeoBox& extent, std::vector<Place>& places,
                       std::string& error)
{
    Cursor file(bytes.data(), bytes.data() + bytes.size());
    int64_t lon = 0, lat = 0;  // running sums, carried from city to city
    auto fail = [&](const uint8_t* where) {
        error = "bad city record at byte " + std::to_string(where - bytes.data());
        return false;
    };
    while (!file.done()) {
        uint64_t length = 0;
        const uint8_t* start = nullptr;
        if (!file.varint(length) || !file.bytes(length, start))
            return fail(file.at());
        Cursor message(start, start + length);
        Place place{"", {0, 0}, 0};
        while (!message.done()) {
            uint64_t key = 0, value = 0;
            if (!message.varint(key))
                return fail(message.at());
            const uint64_t tag = key >> 3;
            if ((key & 7) == 0) {
                if (!message.varint(value))
                    return fail(message.at());
                if (tag == 9)
                    place.population = static_cast<long>(value);
                else if (tag == 10)
                    lon += zigzag(value);
                else if (tag == 11)
                    lat += zigzag(value);
            } else if ((key & 7) == 2) {
                const uint8_t* text = nullptr;
                if (!message.varint(value) || !message.bytes(value, text))
                    return fail(message.at());
                if (tag == 2)
                    place.name.assign(reinterpret_cast<const char*>(text), value);
            } else {
                return fail(message.at());
            }
        }
        place.where = {lon / 1e5, lat / 1e5};
        if (!place.name.empty() && extent.contains(place.where.lon, place.where.lat))
            places.push_back(std::move(place));
    }
    return true;
}
