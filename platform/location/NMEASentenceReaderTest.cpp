/*
 * Runs text through the reader and checks the fixes, the skipped count and the reasons that come
 * out. Whole logs go through readTrack; the stream cases call readBytes and then finish, since the
 * last moment has no later one to end it. Inputs are mostly built by sentence(), which adds a
 * matching checksum, so that a bad field is reported for itself and not for its sum. kMay4 dates
 * the logs whose sentences carry no date of their own.
 */
#include "platform/location/NMEASentenceReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// "$" + body + "*" + its checksum.
std::string sentence(const std::string& body)
{
    // The checksum is the XOR of the bytes between the dollar and the star, both left out: for
    // "AB", 0x41 ^ 0x42 gives "*03". The cast keeps a negative char from setting bits above the
    // low eight, which would print more than two digits.
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    // The star, two digits and the ending zero take four bytes, as the sum stays below 256.
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

// 2013-05-04 00:00:00 UTC.
constexpr double kMay4 = 1367625600;

TEST(NMEASentenceReaderTest, OneSentenceAtATimeFromAnyTalkerOrPassedOverWithItsReason)
{
    // The bodies start without a talker, so one text serves behind GP, GN, GL, GA or BD. Their
    // time is 09:12:40 and their latitude 46 degrees and 54.750 minutes.
    const std::string gga = "GGA,091240.00,4654.750,N,00729.940,E,1,08,1.2,510.0,M,48.0,M,,";
    const std::string rmc = "RMC,091240.00,A,4654.750,N,00729.940,E,12.5,34.0,040513,,";
    struct Case {
        std::string line;
        std::size_t fixes, skipped;
        const char* problem;  // the reason given, when passed over
    };
    const Case cases[] = {
        {sentence("GP" + gga), 1, 0, nullptr},
        {sentence("GN" + gga), 1, 0, nullptr},
        {sentence("GL" + rmc), 1, 0, nullptr},
        {sentence("GA" + gga) + "\r", 1, 0, nullptr},
        {sentence("BD" + rmc), 1, 0, nullptr},
        {"$GP" + gga, 0, 1, "no checksum"},
        {"$GP" + gga + "*00", 0, 1, "wrong checksum"},
        {sentence("GP" + gga).substr(0, 40), 0, 1, "no checksum"},
        {sentence("GP" + gga).substr(0, sentence("GP" + gga).size() - 1), 0, 1, "cut short"},
        {sentence("GPGGA,091240.00,4654.750,N,00729.940,E,1,08"), 0, 1, "GGA cut short: 7 fields"},
        // Empty fields after those read may be left off.
        {"$GPGGA,130711,5012.790800,N,00806.879600,W,2,,,,,,,*6A", 1, 0, nullptr},
        {sentence("GPGGA,091240.00,4654.750,N,00729.940,E,1,08,1.2,510.0"), 1, 0, nullptr},
        {sentence("GPRMC,091240.00,A,4654.750,N,00729.940,E,12.5,34.0,040513"), 1, 0, nullptr},
        {sentence("GPRMC,091240.00,A,4654.750,N,00729.940,E,12.5,34.0"), 0, 1, "RMC cut short: 8 fields"},
        {sentence("GPGLL,4654.750,N,00729.940,E,0912x0.00,A"), 0, 1, "GLL field 5 does not read"},
        {sentence("GPRMC,091240.00,A,46x4.750,N,00729.940,E,12.5,34.0,040513,,"), 0, 1, "RMC field 3 does not read"},
        {sentence("GPRMC,091240.00,A,4654.750,Q,00729.940,E,12.5,34.0,040513,,"), 0, 1, "RMC field 3 does not read"},
        {sentence("GPGGA,251240.00,4654.750,N,00729.940,E,1,08,1.2,510.0,M,48.0,M,,"), 0, 1,
         "GGA field 1 does not read"},
        {sentence("GPRMC,091240.00,A,4654.750,N,00729.940,E,12.5,34.0,041313,,"), 0, 1, "RMC field 9 does not read"},
        {sentence("GPGGA,091240.00,,,,,0,00,,,M,,M,,"), 0, 0, nullptr},        // no fix yet
        {sentence("GPRMC,091240.00,V,4654.750,N,00729.940,E,,,040513,,"), 0, 0, nullptr},  // receiver says void
        {sentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00"), 0, 0, nullptr},
        {sentence("PGRME,15.0,M,45.0,M,25.0,M"), 0, 0, nullptr},
        {"", 0, 0, nullptr},
        {"garbage without a dollar", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        const LocationTrack track = NMEASentenceReader::readTrack(c.line, kMay4);
        EXPECT_EQ(track.fixes.size(), c.fixes) << c.line;
        EXPECT_EQ(track.skipped, c.skipped) << c.line;
        // The size is asserted before the first element is read. A failed ASSERT leaves the whole
        // test, so the rows after it are not run.
        if (c.problem) {
            ASSERT_EQ(track.problems.size(), 1u) << c.line;
            EXPECT_EQ(track.problems[0], std::string("line 1: ") + c.problem) << c.line;
        }
    }
}

TEST(NMEASentenceReaderTest, TheSentencesOfOneMomentMakeOneFix)
{
    // RMC, GGA and VTG share 09:12:40 and merge; the GSA is a type left alone. The RMC at
    // 09:12:41.5 starts the second moment and so gives out the first, and the end of the log gives
    // out the second.
    const std::string log = sentence("GPRMC,091240.000,A,4654.750,S,00729.940,W,10.00,350.0,040513,,") + "\n" +
                            sentence("GPGGA,091240.000,4654.750,S,00729.940,W,1,08,1.2,510.000,M,0.0,M,,") + "\n" +
                            sentence("GPVTG,352.0,T,0,M,20.000,N,37.04,K") + "\n" +
                            sentence("GPGSA,A,3,,,,,,,,,,,,,0.0,1.2,0.0") + "\n" +
                            sentence("GNRMC,091241.500,A,4654.804,S,00729.994,W,,,040513,,") + "\n";
    // No default date is needed, because both RMCs carry one.
    const LocationTrack track = NMEASentenceReader::readTrack(log);
    ASSERT_EQ(track.fixes.size(), 2u);
    EXPECT_EQ(track.skipped, 0u);
    const CLLocation* first = track.fixes[0].get();
    // South and west turn the sign: 4654.750 S is -(46 + 54.75 / 60) = -46.9125 degrees.
    EXPECT_NEAR(first->coordinate().latitude, -(46 + 54.75 / 60), 1e-9);
    EXPECT_NEAR(first->coordinate().longitude, -(7 + 29.94 / 60), 1e-9);
    EXPECT_DOUBLE_EQ(first->altitude(), 510);
    // A dilution of 1.2 times 5 m gives 6 m, and 1.5 times that gives the 9 m of the vertical
    // accuracy.
    EXPECT_DOUBLE_EQ(first->horizontalAccuracy(), 6);
    EXPECT_DOUBLE_EQ(first->verticalAccuracy(), 9);
    EXPECT_DOUBLE_EQ(first->course(), 352);               // VTG after RMC
    // The RMC said 10 knots and 350 degrees; the later VTG replaces both with 20 knots, about
    // 10.29 m/s, and 352 degrees.
    EXPECT_NEAR(first->speed(), 20 * 1852.0 / 3600, 1e-9);  // knots to m/s
    EXPECT_DOUBLE_EQ(first->timestampSeconds(), kMay4 + 9 * 3600 + 12 * 60 + 40);
    // RMC alone: no altitude, dilution or motion.
    const CLLocation* second = track.fixes[1].get();
    EXPECT_DOUBLE_EQ(second->timestampSeconds(), kMay4 + 9 * 3600 + 12 * 60 + 41.5);
    EXPECT_DOUBLE_EQ(second->horizontalAccuracy(), 10);
    EXPECT_DOUBLE_EQ(second->verticalAccuracy(), -1);
    EXPECT_DOUBLE_EQ(second->speed(), -1);
    EXPECT_DOUBLE_EQ(second->course(), -1);
}

TEST(NMEASentenceReaderTest, AReceiverSendingOnlyGgaWithTrailingFieldsLeftOffGivesItsFixes)
{
    // The first sentence is written out with its own checksum, so the reader is also held against
    // a sum that sentence() did not work out. Neither line has a date, so both fall on kMay4.
    const LocationTrack track = NMEASentenceReader::readTrack("$GPGGA,130711,5012.790800,N,00806.879600,W,2,,,,,,,*6A\n" +
                                                                  sentence("GPGGA,130712,5012.800000,N,00806.880000,W,2,,,,,,,"),
                                                              kMay4);
    ASSERT_EQ(track.fixes.size(), 2u);
    EXPECT_EQ(track.skipped, 0u);
    const CLLocation* first = track.fixes[0].get();
    EXPECT_NEAR(first->coordinate().latitude, 50 + 12.7908 / 60, 1e-9);
    EXPECT_NEAR(first->coordinate().longitude, -(8 + 6.8796 / 60), 1e-9);
    EXPECT_DOUBLE_EQ(first->timestampSeconds(), kMay4 + 13 * 3600 + 7 * 60 + 11);
    EXPECT_DOUBLE_EQ(first->horizontalAccuracy(), 10);  // no dilution
    EXPECT_DOUBLE_EQ(first->verticalAccuracy(), -1);    // no altitude
}

// A VTG joins the moment of the sentence before it, and a GLL's time begins
// a moment of its own.
TEST(NMEASentenceReaderTest, AVtgBelongsToTheMomentOfTheSentenceBeforeIt)
{
    const std::string rmc = sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,077.3,230394,003.1,W");
    const std::string vtg = sentence("GPVTG,077.5,T,,M,022.4,N,041.5,K");
    const std::string gga = sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    // In the first row the GLL's later time gives out the RMC's fix with course 77.3; the VTG then
    // joins the GLL's moment, which has no position and gives no fix. With the same time, or none,
    // the RMC's moment stays open and the VTG sets 77.5. In the last row the VTG comes before any
    // moment and is dropped, so the course stays at -1.
    const struct {
        std::string log;
        std::vector<double> courses;  // of the fixes, in order
    } cases[] = {
        {rmc + "\n" + sentence("GPGLL,4807.038,N,01131.000,E,123520,A,A") + "\n" + vtg, {77.3}},
        {rmc + "\n" + sentence("GPGLL,4807.038,N,01131.000,E,123519,A,A") + "\n" + vtg, {77.5}},
        {rmc + "\n" + vtg, {77.5}},
        // Older GLLs carry no time, and none is sent before a fix: no moment.
        {rmc + "\n" + sentence("GPGLL,4807.038,N,01131.000,E") + "\n" + vtg, {77.5}},
        {rmc + "\n" + sentence("GPGLL,,,,,,V,N") + "\n" + vtg, {77.5}},
        // A VTG whose moment began before the log.
        {vtg + "\n" + gga, {-1}},
    };
    for (const auto& c : cases) {
        const LocationTrack track = NMEASentenceReader::readTrack(c.log);
        EXPECT_EQ(track.skipped, 0u) << c.log;
        std::vector<double> courses;
        for (const Ref<CLLocation>& fix : track.fixes)
            courses.push_back(fix->course());
        // Comparing whole vectors also checks the number of fixes and their order.
        EXPECT_EQ(courses, c.courses) << c.log;
    }
}

// Every fix a reader gives, as it gives them: a track would pass over those
// earlier than the last.
std::vector<double> timestamps(const std::string& log, double defaultDate)
{
    NMEASentenceReader reader(defaultDate);
    std::vector<double> result;
    reader.readBytes(log, [&](Ref<CLLocation> fix, std::size_t) { result.push_back(fix->timestampSeconds()); });
    // Without this the last moment of each log would be missing from the result.
    if (auto fix = reader.finish())
        result.push_back((*fix)->timestampSeconds());
    return result;
}

TEST(NMEASentenceReaderTest, AJumpBackInTimeStaysOnItsDay)
{
    const auto rmc = [](const char* time, const char* date) {
        return sentence(std::string("GPRMC,") + time + ",A,4654.750,N,00729.940,E,10.0,350.0," + date + ",,") + "\n";
    };
    const auto gga = [](const char* time) {
        return sentence(std::string("GPGGA,") + time + ",4654.750,N,00729.940,E,1,08,1.0,510.0,M,0.0,M,,") + "\n";
    };
    constexpr double kDay = 86400;
    // A step back of 1 s, from 36005 to 36004, keeps the day. From 00:00:02 to 23:59:58 is 86396 s
    // ahead, more than 12 h, so with a dated log the fix goes to the day before, kMay4 + kDay - 2.
    // From 23:59:59 to 00:00:01 is more than 12 h back, so the fix goes to the next day, with or
    // without dates.
    const struct {
        std::string log;
        double defaultDate;
        std::vector<double> timestamps;
    } cases[] = {
        // Dated by the RMC before them.
        {rmc("100005", "040513") + gga("100004") + gga("100005") + rmc("100006", "040513"), 0,
         {kMay4 + 36005, kMay4 + 36004, kMay4 + 36005, kMay4 + 36006}},
        {rmc("000002", "050513") + gga("235958") + rmc("000003", "050513"), 0,
         {kMay4 + kDay + 2, kMay4 + kDay - 2, kMay4 + kDay + 3}},
        {rmc("235959", "040513") + gga("000001"), 0, {kMay4 + kDay - 1, kMay4 + kDay + 1}},
        // Without dates.
        {gga("100005") + gga("100004") + gga("100006"), kMay4, {kMay4 + 36005, kMay4 + 36004, kMay4 + 36006}},
        {gga("235959") + gga("000001"), kMay4, {kMay4 + kDay - 1, kMay4 + kDay + 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timestamps(c.log, c.defaultDate), c.timestamps) << c.log;
}

TEST(NMEASentenceReaderTest, LinesEndAtLfCrLfOrCrAlone)
{
    const std::string good1 = sentence("GPGGA,091240.000,4654.750,N,00729.940,E,1,08,1.2,510.0,M,0.0,M,,");
    std::string broken = sentence("GPGGA,091241.000,4654.804,N,00729.994,E,1,08,1.2,530.5,M,0.0,M,,");
    // Index 10 is the last digit of the minutes: 091241 becomes 091941, still a valid time, so the
    // checksum alone gives the change away.
    broken[10] = '9';
    const std::string good2 = sentence("GPGGA,091242.000,4654.858,N,00730.048,E,1,08,1.2,551.0,M,0.0,M,,");
    for (const char* end : {"\n", "\r\n", "\r"}) {
        const std::string log = good1 + end + broken + end + end + good2 + end;
        const LocationTrack track = NMEASentenceReader::readTrack(log, kMay4);
        EXPECT_EQ(track.fixes.size(), 2u);
        EXPECT_EQ(track.problems, std::vector<std::string> {"line 2: wrong checksum"});
        // A stream may cut anywhere, also between the CR and the LF.
        NMEASentenceReader reader(kMay4);
        std::vector<std::size_t> lines;
        // Single bytes are the hardest cut: each CR LF pair is split over two calls, and the LF
        // must not count as another line.
        for (char byte : log)
            reader.readBytes(std::string_view(&byte, 1), [&](Ref<CLLocation>, std::size_t line) { lines.push_back(line); });
        EXPECT_EQ(lines, std::vector<std::size_t> {4});  // the first moment ends at the line of the next
        EXPECT_EQ(reader.problems(), std::vector<std::string> {"line 2: wrong checksum"});
        EXPECT_TRUE(reader.finish().has_value());
    }
}

TEST(NMEASentenceReaderTest, ALogWithoutDatesTakesTheGivenDayAndCrossesMidnight)
{
    // From 86399 s back to 0 s is more than 12 h, so the second fix moves to the next day, at
    // kMay4 + 86400.
    const std::string log = sentence("GPGGA,235959.000,4654.750,N,00729.940,E,1,08,1.0,510.0,M,0.0,M,,") + "\n" +
                            sentence("GPGGA,000000.000,4654.750,N,00729.940,E,1,08,1.0,510.0,M,0.0,M,,");
    const LocationTrack track = NMEASentenceReader::readTrack(log, kMay4);
    ASSERT_EQ(track.fixes.size(), 2u);
    EXPECT_DOUBLE_EQ(track.fixes[0]->timestampSeconds(), kMay4 + 86399);
    EXPECT_DOUBLE_EQ(track.fixes[1]->timestampSeconds(), kMay4 + 86400);
}

TEST(NMEASentenceReaderTest, BadSentencesAmongGoodOnesLoseNothingElseAndAreCountedByLine)
{
    const std::string good1 = sentence("GPGGA,091240.000,4654.750,N,00729.940,E,1,08,1.2,510.0,M,0.0,M,,");
    const std::string good2 = sentence("GPGGA,091241.000,4654.804,N,00729.994,E,1,08,1.2,530.5,M,0.0,M,,");
    std::string broken = sentence("GPGGA,091242.000,4654.858,N,00730.048,E,1,08,1.2,551.0,M,0.0,M,,");
    // As the time still reads after this change (091242 becomes 091942), the sentence fails by its
    // checksum.
    broken[10] = '9';
    const std::string good3 = sentence("GPGGA,091243.000,4654.912,N,00730.102,E,1,08,1.2,571.5,M,0.0,M,,");
    const LocationTrack track = NMEASentenceReader::readTrack(good1 + "\n" + good2 + "\n" + broken + "\n" + good3 +
                                                                  "\n" + good3.substr(0, 30),
                                                              kMay4);
    ASSERT_EQ(track.fixes.size(), 3u);
    EXPECT_DOUBLE_EQ(track.fixes[2]->altitude(), 571.5);
    EXPECT_EQ(track.skipped, 2u);
    // The problems come in the order of the lines and keep the line numbers of the log, with the
    // good lines counted too.
    EXPECT_EQ(track.problems, (std::vector<std::string>{"line 3: wrong checksum", "line 5: no checksum"}));
}

}  // namespace
