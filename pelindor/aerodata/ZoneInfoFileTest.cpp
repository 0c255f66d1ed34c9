#include "pelindor/aerodata/ZoneInfoFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A TZif file made by the test: one time type per offset (type 0 first),
// the transitions with their types. Version 2 files carry an empty version 1
// block, then the 64-bit data and the footer; version 1 files only 32-bit data.
struct TzifFile {
    char version = '2';
    std::vector<int64_t> transitions;
    std::vector<uint8_t> types;
    std::vector<int32_t> offsets {0};
    std::string footer;

    std::string bytes() const
    {
        std::string data;
        if (version == '\0') {
            data += header(transitions.size(), offsets.size());
            data += block(4);
            return data;
        }
        data += header(0, 1);
        data += block(4, false);
        data += header(transitions.size(), offsets.size());
        data += block(8);
        return data + "\n" + footer + "\n";
    }

private:
    static void bigEndian(std::string& data, uint64_t value, int width)
    {
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
            data.push_back(static_cast<char>(value >> shift & 0xff));
    }
    std::string header(size_t transitionCount, size_t typeCount) const
    {
        std::string data = "TZif";
        data.push_back(version);
        data.append(15, '\0');
        for (uint64_t count : {uint64_t(0), uint64_t(0), uint64_t(0), uint64_t(transitionCount), uint64_t(typeCount),
                 uint64_t(4)})
            bigEndian(data, count, 4);
        return data;
    }
    // With `full` false: no transitions and one type of offset 0.
    std::string block(int timeSize, bool full = true) const
    {
        std::string data;
        if (full) {
            for (int64_t moment : transitions)
                bigEndian(data, static_cast<uint64_t>(moment), timeSize);
            for (uint8_t type : types)
                data.push_back(static_cast<char>(type));
        }
        for (int32_t offset : full ? offsets : std::vector<int32_t> {0}) {
            bigEndian(data, static_cast<uint32_t>(offset), 4);
            data.append(2, '\0'); // not daylight time, designation 0
        }
        return data + std::string("LMT", 4);
    }
};

std::string fileContents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ZoneInfoFileTest, TransitionsTypeZeroBeforeThemAndTheFooterAfter)
{
    TzifFile file;
    file.transitions = {-1000, 1000, 2000};
    file.types = {1, 2, 1};
    file.offsets = {600, 3600, 7200};
    file.footer = "AAA-5";
    const struct {
        char version;
        int64_t moment, offset;
    } cases[] = {
        {'2', -5000, 600}, {'2', -1000, 3600}, {'2', 999, 3600}, {'2', 1000, 7200}, {'2', 1999, 7200},
        {'2', 2000, 3600}, {'2', 2001, 18000}, {'3', 2001, 18000},
        // Version 1 has no footer: the last transition's type goes on.
        {'\0', 1500, 7200}, {'\0', 999999, 3600},
    };
    for (const auto& c : cases) {
        file.version = c.version;
        const std::optional<ZoneInfoFile> zone = ZoneInfoFile::parse(file.bytes());
        ASSERT_TRUE(zone) << int(c.version);
        EXPECT_EQ(zone->offsetAt(c.moment), c.offset) << int(c.version) << " at " << c.moment;
    }

    // Without transitions the footer decides, or else type 0; an empty
    // footer or one this reader does not know leaves the transitions alone.
    TzifFile fixed;
    fixed.offsets = {-3600};
    fixed.footer = "<+0530>-5:30";
    EXPECT_EQ(ZoneInfoFile::parse(fixed.bytes())->offsetAt(0), 19800);
    fixed.footer = "";
    EXPECT_EQ(ZoneInfoFile::parse(fixed.bytes())->offsetAt(0), -3600);
    file.version = '2';
    file.footer = "A rule of another kind";
    ASSERT_TRUE(ZoneInfoFile::parse(file.bytes()));
    EXPECT_EQ(ZoneInfoFile::parse(file.bytes())->offsetAt(999999), 3600);
}

TEST(ZoneInfoFileTest, RefusesDamagedFiles)
{
    TzifFile good;
    good.transitions = {1000, 2000};
    good.types = {1, 0};
    good.offsets = {0, 3600};
    good.footer = "AAA0";
    ASSERT_TRUE(ZoneInfoFile::parse(good.bytes()));

    TzifFile descending = good;
    descending.transitions = {2000, 1000};
    TzifFile typePastTheEnd = good;
    typePastTheEnd.types = {1, 2};
    TzifFile noTypes = good;
    noTypes.transitions = {};
    noTypes.types = {};
    noTypes.offsets = {};
    TzifFile impossibleOffset = good;
    impossibleOffset.offsets = {0, INT32_MIN};
    std::string badMagic = good.bytes();
    badMagic[0] = 'X';
    std::string noFooterEnd = good.bytes();
    noFooterEnd.pop_back();
    for (const std::string& data : {descending.bytes(), typePastTheEnd.bytes(), noTypes.bytes(),
             impossibleOffset.bytes(), badMagic, noFooterEnd})
        EXPECT_FALSE(ZoneInfoFile::parse(data));

    // A real zone, cut anywhere, is refused; whole, it reads.
    const std::string zurich = fileContents(std::string(ZoneInfoFile::kSystemFolder) + "/Europe/Zurich");
    if (zurich.empty())
        GTEST_SKIP() << "no system tz database (scripts/setup installs tzdata)";
    ASSERT_TRUE(ZoneInfoFile::parse(zurich));
    for (size_t length = 0; length < zurich.size(); ++length)
        EXPECT_FALSE(ZoneInfoFile::parse(std::string_view(zurich).substr(0, length))) << length;
}

TEST(ZoneInfoFileTest, NamesStayInsideTheZoneFolder)
{
    for (const char* name : {"Europe/Zurich", "America/Argentina/Buenos_Aires", "Etc/GMT+5", "GMT-0", "EST5EDT"})
        EXPECT_TRUE(ZoneInfoFile::isValidName(name)) << name;
    for (const char* name : {"", "/etc/passwd", "../../etc/passwd", "Europe/../../etc/passwd", "Europe/..", "..",
             ".", "Europe//Zurich", "./Europe/Zurich", "Europe/Zurich/", "Europe/Zu rich", "Europe\\Zurich",
             "Europe/Zurich\n", "Europe/Zurich;rm"})
        EXPECT_FALSE(ZoneInfoFile::isValidName(name)) << name;
    EXPECT_FALSE(ZoneInfoFile::isValidName(std::string(256, 'A')));

    // A valid zone file one folder up is out of reach of a name.
    namespace fs = std::filesystem;
    const fs::path root = fs::path(::testing::TempDir()) / ("zoneinfo-test-" + std::to_string(::getpid()));
    fs::create_directories(root / "zones");
    fs::create_directories(root / "outside");
    TzifFile tokyo;
    tokyo.offsets = {9 * 3600};
    std::ofstream(root / "outside" / "Tokyo", std::ios::binary) << tokyo.bytes();
    ASSERT_TRUE(ZoneInfoFile::load("Tokyo", (root / "outside").string()));
    EXPECT_EQ(ZoneInfoFile::load("Tokyo", (root / "outside").string())->offsetAt(0), 9 * 3600);
    EXPECT_FALSE(ZoneInfoFile::load("../outside/Tokyo", (root / "zones").string()));
    EXPECT_FALSE(ZoneInfoFile::load("Missing/Zone", (root / "zones").string()));
    EXPECT_FALSE(ZoneInfoFile::load("outside", root.string())); // a folder
    fs::remove_all(root);
}

} // namespace
