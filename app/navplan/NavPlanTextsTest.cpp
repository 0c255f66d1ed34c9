/*
 * Builds small plans in memory, has NavPlanTexts write them as GPX, service XML or a one-line
 * description, and compares the result with literal text or with what outside tools read back.
 * planOf assembles a plan from waypoint records, gpxText turns the written bytes into a string,
 * and the tool checks work on a temporary file holding such a text. Layout, bounds and escaping
 * are also compared without tools, so a machine lacking xmllint or gpsbabel still runs those
 * comparisons.
 */
#include "app/navplan/NavPlanTexts.h"

#include <gtest/gtest.h>

#include <string>

#include "app/navplan/NavPlanTestSupport.h"
#include "pelindor/flights/GpxTestSupport.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/core/TextReaderSupport.h"

namespace {

// Adds the records to the plan's legs in the order given, which is the order the tests expect in
// the texts. An empty list gives a plan with a title and no legs.
Ref<NSMutableDictionary> planOf(const char* title, std::initializer_list<Ref<NSMutableDictionary>> records)
{
    Ref<NSMutableDictionary> plan = NavPlanRecord::newPlan();
    plan->setObject(nsString(title), nsString(NavPlanRecord::kTitleKey));
    for (const Ref<NSMutableDictionary>& record : records)
        legsOf(plan.get())->addObject(record);
    return plan;
}

std::string gpxText(const NSDictionary* plan)
{
    Ref<NSData> data = NavPlanTexts::gpx(plan);
    // The length is passed along because the bytes of an NSData need not end in a zero; read as a
    // C string they could run past the end.
    return std::string(static_cast<const char*>(data->bytes()), data->length());
}

// gpsbabel's table of the points it read, its CR-LF line ends made LF.
std::string readByGpsbabel(const std::string& options, const std::string& path)
{
    // The options choose what is listed: -r the points of the route, -w the waypoints. The last
    // "-F -" sends the table to standard output, where runTool collects it.
    std::string text = runTool("gpsbabel " + options + " -i gpx -f '" + path + "' -o unicsv -F -").output;
    std::erase(text, '\r');
    return text;
}

// A plan whose every text needs escaping in XML.
Ref<NSMutableDictionary> awkwardPlan()
{
    // The extremes are spread over the other two legs: 47.25 and -7.625 come from the second,
    // -33.5 and 151.125 from the third. This first leg holds none of them, so bounds taken from it
    // alone would be noticed.
    Ref<NSMutableDictionary> first = waypointRecord("A&B", 46.9, 7.5);
    first->setObject(nsString("Field \"<north>\" & 'south'"), nsString(NavPlanRecord::kNameKey));
    return planOf("Alps & <Jura> \"loop\" 'one'", {first, waypointRecord("<C>", 47.25, -7.625),
                                                 waypointRecord("D\"'", -33.5, 151.125)});
}

TEST(NavPlanTextsTest, GpxOfAPlanValidatesAndReadsBackThroughGpsbabel)
{
    if (!toolIsInstalled("xmllint") || !toolIsInstalled("gpsbabel"))
        GTEST_SKIP() << "xmllint and gpsbabel are needed (scripts/setup installs them)";
    TemporaryTextFile file(gpxText(awkwardPlan().get()));
    const ToolRun valid = checkValidGPX11(file.path());
    EXPECT_EQ(valid.status, 0) << valid.output;

    // The route's points have no description column, as no comment is written for them. In this
    // table a quote inside a quoted field is doubled, so one quote in the third identifier reads
    // back as two.
    EXPECT_EQ(readByGpsbabel("-r", file.path()), "No,Latitude,Longitude,Name,Symbol\n"
                            "1,46.900000,7.500000,\"A&B\",\"Waypoint\"\n"
                            "2,47.250000,-7.625000,\"<C>\",\"Waypoint\"\n"
                            "3,-33.500000,151.125000,\"D\"\"'\",\"Waypoint\"\n");
    // The same points read as waypoints do carry the record's name as description, which shows
    // that quotes and angle brackets survive both the escaping and the reading.
    EXPECT_EQ(readByGpsbabel("-w", file.path()), "No,Latitude,Longitude,Name,Description,Symbol\n"
                             "1,46.900000,7.500000,\"A&B\",\"Field \"\"<north>\"\" & 'south'\",\"Waypoint\"\n"
                             "2,47.250000,-7.625000,\"<C>\",\"<C> field\",\"Waypoint\"\n"
                             "3,-33.500000,151.125000,\"D\"\"'\",\"D\"\"' field\",\"Waypoint\"\n");
    // The route keeps its title (gpsbabel writes quotes as references).
    const ToolRun again = runTool("gpsbabel -r -i gpx -f '" + file.path() + "' -o gpx -F -");
    EXPECT_NE(again.output.find("<name>Alps &amp; &lt;Jura&gt; &quot;loop&quot; 'one'</name>"), std::string::npos)
        << again.output;
}

TEST(NavPlanTextsTest, BoundsHoldTheLegsExtremesAndAPlanWithoutLegsHasNone)
{
    const std::string text = gpxText(awkwardPlan().get());
    EXPECT_NE(text.find("<bounds maxlat=\"47.250000\" maxlon=\"151.125000\" minlat=\"-33.500000\" "
                        "minlon=\"-7.625000\"/>"),
              std::string::npos)
        << text;

    const std::string empty = gpxText(planOf("Nothing & more", {}).get());
    // Searching for the bare word also catches an element that is present but empty or filled with
    // zeros.
    EXPECT_EQ(empty.find("bounds"), std::string::npos);
    EXPECT_EQ(empty.find("<wpt"), std::string::npos);
    // The route itself is still written, with its escaped title and no points.
    EXPECT_NE(empty.find("<rte>\n<name>Nothing &amp; more</name>\n</rte>\n</gpx>"), std::string::npos) << empty;
    // The skip stands after the text comparisons, so these run without xmllint too, and a failure
    // among them still fails the test.
    if (!toolIsInstalled("xmllint"))
        GTEST_SKIP() << "xmllint is needed (scripts/setup installs it)";
    TemporaryTextFile file(empty);
    const ToolRun valid = checkValidGPX11(file.path());
    EXPECT_EQ(valid.status, 0) << valid.output;
}

TEST(NavPlanTextsTest, GpxTextIsLaidOutLineByLine)
{
    const std::string text = gpxText(planOf("T", {waypointRecord("LSZB", 46.9, 7.5)}).get());
    // The whole text is compared, so a changed tab or line end fails. With a single leg the
    // highest and lowest values coincide. The waypoint carries a comment and the route point does
    // not, and no line break separates the end of the waypoint from the start of the route.
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                    "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" creator=\"Pelindor for iOS\" version=\"1.1\"\n"
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
                    "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\n"
                    "\t<metadata>\n"
                    "\t<link href=\"https://www.pelindor.example\">\n"
                    "\t<text>Pelindor - real time navigation software for iPhone/iPad</text></link>\n"
                    "\t<bounds maxlat=\"46.900000\" maxlon=\"7.500000\" minlat=\"46.900000\" minlon=\"7.500000\"/>\n"
                    "</metadata>\n"
                    "<wpt lat=\"46.900000\" lon=\"7.500000\">\n<name>LSZB</name>\n<cmt>LSZB field</cmt>\n"
                    "<sym>Waypoint</sym>\n</wpt>"
                    "<rte>\n<name>T</name>\n"
                    "<rtept lat=\"46.900000\" lon=\"7.500000\">\n<name>LSZB</name>\n<sym>Waypoint</sym>\n</rtept>"
                    "</rte>\n</gpx>");
}

TEST(NavPlanTextsTest, ServiceXmlWritesAltitudesInTheirUnitsAndEscapesTexts)
{
    // The three records cover the ways an altitude is written. In unit F it is given in hundreds,
    // so 5500 becomes 55; the second record sets no unit here and gets the full 5500 with unit A.
    Ref<NSMutableDictionary> feet = waypointRecord("LSZB", 46.9, 7.5);
    feet->setObject(NSNumber::numberWithDouble(5500), nsString("alt"));
    feet->setObject(nsString("F"), nsString("altunit"));
    feet->setObject(nsString("via <N> & E"), nsString("cmt"));
    feet->setObject(nsString("42"), nsString("fflow"));
    feet->setObject(NSNumber::numberWithLongLong(110), nsString("tas"));
    Ref<NSMutableDictionary> plain = waypointRecord("LSPL", 47.0, 7.6);
    plain->setObject(NSNumber::numberWithDouble(5500), nsString("alt"));
    Ref<NSMutableDictionary> below = waypointRecord("LSZH", 47.4, 8.5);
    // An altitude stored as text is read as well. -150 in hundreds is -1.5 and is expected as -1,
    // cut towards zero; rounding down would give -2.
    below->setObject(nsString("-150"), nsString("alt"));
    below->setObject(nsString("F"), nsString("altunit"));
    Ref<NSMutableDictionary> plan = planOf("Up & away", {feet, plain, below});
    plan->setObject(nsString("VeZED_FP_123"), nsString(NavPlanRecord::kSaveNameKey));

    // Comment, fflow and tas appear in the first point alone, the one record that was given them:
    // a missing value leaves out its element.
    EXPECT_EQ(NavPlanTexts::serviceXML(plan.get())->text(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
              "<gfpLoad><gfpGpx fpid=\"123\" acid=\"\" fplabel=\"Up &amp; away\">"
              "<rtept lat=\"46.900000\" lon=\"7.500000\">\n<name>LSZB</name>\n<sym>Waypoint</sym>\n"
              "<cmt>via &lt;N&gt; &amp; E</cmt>\n<fflow>42</fflow>\n<tas>110</tas>\n<alt altunit=\"F\">55</alt>\n"
              "</rtept>\n"
              "<rtept lat=\"47.000000\" lon=\"7.600000\">\n<name>LSPL</name>\n<sym>Waypoint</sym>\n"
              "<alt altunit=\"A\">5500</alt>\n</rtept>\n"
              "<rtept lat=\"47.400000\" lon=\"8.500000\">\n<name>LSZH</name>\n<sym>Waypoint</sym>\n"
              "<alt altunit=\"F\">-1</alt>\n</rtept>\n"
              "</gfpGpx>\n</gfpLoad>");
    if (!toolIsInstalled("xmllint"))
        GTEST_SKIP() << "xmllint is needed (scripts/setup installs it)";
    TemporaryTextFile file(NavPlanTexts::serviceXML(plan.get())->text());
    const ToolRun wellFormed = runTool("xmllint --noout --nonet '" + file.path() + "'");
    EXPECT_EQ(wellFormed.status, 0) << wellFormed.output;
}

TEST(NavPlanTextsTest, ServicePlanNumberComesOnlyFromANumberedSaveName)
{
    // The empty results cover a prefix with nothing behind it, zero, a negative number, a word, a
    // name without the prefix, and the prefix in a place other than the start.
    const struct {
        const char* saveName;
        const char* fpid;
    } cases[] = {
        {"VeZED_FP_", ""}, {"VeZED_FP_0", ""}, {"VeZED_FP_7", "7"}, {"VeZED_FP_-3", ""},
        {"VeZED_FP_x", ""}, {"791543107.0", ""}, {"xVeZED_FP_7", ""},
    };
    for (const auto& c : cases) {
        Ref<NSMutableDictionary> plan = planOf("P", {});
        plan->setObject(nsString(c.saveName), nsString(NavPlanRecord::kSaveNameKey));
        // The closing quote is part of the searched text. Without it an expected empty number
        // would match every plan, and 7 would match 70.
        EXPECT_NE(NavPlanTexts::serviceXML(plan.get())->text().find(std::string("fpid=\"") + c.fpid + "\""),
                  std::string::npos)
            << c.saveName;
    }
}

TEST(NavPlanTextsTest, LegsDescriptionCountsLegsBetweenTheEnds)
{
    // Legs are counted between waypoints, so n waypoints make n - 1 legs and a single one makes
    // none, like an empty plan.
    EXPECT_EQ(NavPlanTexts::legsDescription(planOf("P", {}).get()), "0 leg.");
    EXPECT_EQ(NavPlanTexts::legsDescription(planOf("P", {waypointRecord("A", 1, 1)}).get()), "0 leg.");
    EXPECT_EQ(NavPlanTexts::legsDescription(planOf("P", {waypointRecord("A", 1, 1), waypointRecord("B", 1, 2)}).get()),
              "1 leg (A - B).");
    EXPECT_EQ(NavPlanTexts::legsDescription(planOf("P", {waypointRecord("A", 1, 1), waypointRecord("B", 1, 2),
                                                          waypointRecord("C", 1, 3), waypointRecord("D", 1, 4)})
                                                 .get()),
              "3 legs (A - D).");
    // A dictionary without any legs entry, unlike the empty list above, must also count as no leg.
    Ref<NSMutableDictionary> withoutLegs = NSMutableDictionary::dictionaryWithCapacity(1);
    EXPECT_EQ(NavPlanTexts::legsDescription(withoutLegs.get()), "0 leg.");
}

}  // namespace
