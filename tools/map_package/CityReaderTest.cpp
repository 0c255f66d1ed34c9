#include "tools/map_package/CityReader.h"

#include <gtest/gtest.h>

#include "tools/map_package/MapDataTestSupport.h"

using map_data_test::city;

TEST(CityReader, CoordinatesRunOnFromCityToCity)
{
    std::vector<uint8_t> bytes = city("Nice", 342669, 726000, 4370000);
    // The second city's deltas count from the first: 7.42, 43.73.
    const std::vector<uint8_t> second = city("Monaco", 38350, 16000, 3000);
    bytes.insert(bytes.end(), second.begin(), second.end());
    // Far away: left out.
    const std::vector<uint8_t> third = city("Oslo", 580000, 300000, 1600000);
    bytes.insert(bytes.end(), third.begin(), third.end());
    std::vector<Place> places;
    std::string error;
    ASSERT_TRUE(CityReader::parse(bytes, {7, 43.5, 8, 44}, places, error)) << error;
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].name, "Nice");
    EXPECT_NEAR(places[0].where.lon, 7.26, 1e-9);
    EXPECT_NEAR(places[0].where.lat, 43.7, 1e-9);
    EXPECT_EQ(places[0].population, 342669);
    EXPECT_EQ(places[1].name, "Monaco");
    EXPECT_NEAR(places[1].where.lon, 7.42, 1e-9);
    EXPECT_NEAR(places[1].where.lat, 43.73, 1e-9);
}

TEST(CityReader, DamagedRecordsAreRefusedWithTheirOffset)
{
    const std::vector<uint8_t> good = city("Nice", 342669, 726000, 4370000);
    std::vector<uint8_t> cut(good.begin(), good.end() - 3);  // the length runs past the end
    std::vector<uint8_t> badType = good;
    badType.push_back(1);  // a message of one byte: a key of wire type 1
    badType.push_back((2 << 3) | 1);
    std::vector<uint8_t> longText = {4, (2 << 3) | 2, 9, 'a', 'b'};  // a name longer than its message
    for (const std::vector<uint8_t>& bytes : {cut, badType, longText}) {
        std::vector<Place> places;
        std::string error;
        EXPECT_FALSE(CityReader::parse(bytes, {-180, -90, 180, 90}, places, error));
        EXPECT_NE(error.find("bad city record at byte"), std::string::npos) << error;
    }
}
