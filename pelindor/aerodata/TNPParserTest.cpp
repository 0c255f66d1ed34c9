#include "pelindor/aerodata/TNPParser.h"

#include <gtest/gtest.h>

#include "pelindor/aerodata/AirspaceGrammarTestSupport.h"

namespace {

using Kind = OutlineElement::Kind;

ParsedAirspaces parse(std::initializer_list<std::string> lines)
{
    return parseAirspaceLines<TNPParser>(lines);
}

// The class of each zone written, by name.
std::vector<std::pair<std::string, int>> classes(const ParsedAirspaces& parsed)
{
    std::vector<std::pair<std::string, int>> result;
    for (const AirspaceItem& item : parsed.items)
        result.emplace_back(*item.name, item.airspaceClass.value_or(-1));
    return result;
}

TEST(TNPParserTest, TypeAndClassLinesFindTheirZone)
{
    using Classes = std::vector<std::pair<std::string, int>>;
    const struct {
        std::initializer_list<std::string> lines;
        Classes expected;
    } cases[] = {
        // Before the first TITLE and after an outline: the next TITLE's zone.
        {{"TYPE=CTA/CTR", "TITLE=ALPHA", "POINT=N473000 E0083000", "TYPE=DANGER", "TITLE=BRAVO",
          "POINT=N473000 E0083000"},
         {{"ALPHA", 20}, {"BRAVO", 16}}},
        // Between a TITLE and its first outline line: that zone.
        {{"TITLE=ALPHA", "TYPE=RESTRICTED", "POINT=N473000 E0083000", "TITLE=BRAVO", "CLASS=D",
          "POINT=N473000 E0083000"},
         {{"ALPHA", 17}, {"BRAVO", 4}}},
        {{"TITLE=ALPHA", "TYPE=CTA/CTR", "CLASS=D"}, {{"ALPHA", 20}}},
        {{"CLASS=D", "TYPE=PROHIBITED", "TITLE=ALPHA"}, {{"ALPHA", 18}}},
        // A zone naming no class takes the last one understood at the next TITLE.
        {{"TITLE=ALPHA", "CLASS=C", "TITLE=BRAVO", "TITLE=CHARLIE"}, {{"ALPHA", 3}, {"BRAVO", 3}, {"CHARLIE", -1}}},
        // Still without class at the next TITLE: dropped; the last zone is kept as it is.
        {{"TITLE=ALPHA", "TYPE=OTHER", "CLASS=X", "TITLE=BRAVO"}, {{"BRAVO", -1}}},
        // A TYPE the table does not know forgets the class carried over.
        {{"TITLE=ALPHA", "TYPE=BOUNDARY", "TITLE=BRAVO", "TYPE=OTHER", "TITLE=CHARLIE", "TYPE=GSEC"},
         {{"ALPHA", 28}, {"CHARLIE", 22}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classes(parse(c.lines)), c.expected);
}

TEST(TNPParserTest, TypeTable)
{
    const struct {
        const char* value;
        int code;
    } cases[] = {
        {"CTA/CTR", 20}, {"CLASS CTA/CTR", 20}, {"CTR", 20}, {"RESTRICTED", 17}, {"BOUNDARY", 28},
        {"PROHIBITED", 18}, {"DANGER", 16}, {"MATZ", 25}, {"TMZ", 21}, {"TRANSPONDER", 21}, {"GSEC", 22},
        {"danger", -1}, {"AWY", -1},
    };
    for (const auto& c : cases) {
        const ParsedAirspaces parsed = parse({"TITLE=Z", std::string("TYPE=") + c.value});
        ASSERT_EQ(parsed.items.size(), 1u);
        EXPECT_EQ(parsed.items[0].airspaceClass.value_or(-1), c.code) << c.value;
    }
}

TEST(TNPParserTest, NameKeepsBlanksAndLimitsAreTrimmed)
{
    const ParsedAirspaces parsed = parse({"TITLE= Zone Name ", "CLASS=E", "TOPS=FL 95 ", "BASE=  1500 m MSL"});
    ASSERT_EQ(parsed.items.size(), 1u);
    EXPECT_EQ(*parsed.items[0].name, " Zone Name ");
    EXPECT_EQ(*parsed.items[0].upper, "FL 95");
    EXPECT_EQ(*parsed.items[0].lower, "1500 m MSL");
}

TEST(TNPParserTest, OutlineLines)
{
    const struct {
        std::initializer_list<std::string> lines;
        const char* failure;  // empty when the zone reads
        std::vector<Kind> kinds;
    } cases[] = {
        {{"POINT=N473000 E0083000"}, "", {Kind::point}},
        {{"POINT=473000N 0083000E"}, "Parse error at line 2", {}},
        {{"POINT=N473000 E00830"}, "Parse error at line 2", {}},
        {{"POINT=N47300X E0083000"}, "Parse error at line 2", {}},
        {{"POINT=N477000 E0083000"}, "Parse error at line 2", {}},
        {{"CIRCLE RADIUS=2.5 CENTRE=N473000 E0083000"}, "", {Kind::circle}},
        {{"CIRCLE CENTRE=N473000 E0083000"}, "", {}},
        {{"CIRCLE RADIUS=2.5"}, "", {}},
        {{"POINT=N473000 E0083000", "CLOCKWISE RADIUS=5 CENTRE=N472000 E0083000 TO=N471000 E0083000"},
         "",
         {Kind::point, Kind::arcByEndPoints}},
        {{"POINT=N473000 E0083000", "ANTI-CLOCKWISE RADIUS=5 CENTRE=N472000 E0083000 TO=N471000 E0083000",
          "CLOCKWISE RADIUS=5 CENTRE=N472000 E0083000 TO=N473000 E0083000"},
         "",
         {Kind::point, Kind::arcByEndPoints, Kind::arcByEndPoints}},
        {{"CIRCLE RADIUS=2.5 CENTRE=N473000 E0083000",
          "ANTI-CLOCKWISE RADIUS=5 CENTRE=N472000 E0083000 TO=N471000 E0083000"},
         "Parse error at line 3",
         {}},
        {{"CLOCKWISE RADIUS=5 CENTRE=N472000 E0083000 TO=N471000 E0083000"}, "Parse error at line 2", {}},
        {{"POINT=N473000 E0083000", "CLOCKWISE CENTRE=N472000 E0083000 TO=N471000 E0083000"}, "Parse error at line 3", {}},
        {{"POINT=N473000 E0083000", "CLOCKWISE RADIUS=5 TO=N471000 E0083000"}, "Parse error at line 3", {}},
        {{"POINT=N473000 E0083000", "CLOCKWISE RADIUS=5 CENTRE=N472000 E0083000"}, "Parse error at line 3", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines {"TITLE=Z"};
        lines.insert(lines.end(), c.lines);
        TNPParser parser;
        int number = 0;
        std::string failure;
        for (const std::string& line : lines) {
            parser.setCurrentLine(++number);
            if (!parser.parseLine(line + "\r\n")) {
                failure = parser.failureReason();
                break;
            }
        }
        EXPECT_EQ(failure, c.failure) << *c.lines.begin();
        if (!failure.empty())
            continue;
        parser.finishFile();
        std::vector<Kind> kinds;
        for (const OutlineElement& element : parser.allItems().at(0).polygon)
            kinds.push_back(element.kind);
        EXPECT_EQ(kinds, c.kinds) << *c.lines.begin();
    }
}

TEST(TNPParserTest, ArcsStartWhereTheOutlineIsAndCarryTheirOwnDirection)
{
    const ParsedAirspaces parsed = parse({
        "TITLE=Z", "CLASS=D",
        "POINT=N473000 E0083000",
        "ANTI-CLOCKWISE RADIUS=5 CENTRE=N472000 E0083000 TO=N471000 E0083000",
        "CLOCKWISE RADIUS=5 CENTRE=N472000 E0083000 TO=S473000 W0083000",
        "CIRCLE RADIUS=2.5 CENTRE=N473000 E0083000",
    });
    ASSERT_EQ(parsed.failure, "");
    const std::vector<OutlineElement>& outline = parsed.items.at(0).polygon;
    ASSERT_EQ(outline.size(), 4u);
    EXPECT_DOUBLE_EQ(outline[0].lat, 47.5);
    EXPECT_DOUBLE_EQ(outline[0].lon, 8.5);
    EXPECT_FALSE(outline[1].clockwise);
    EXPECT_DOUBLE_EQ(outline[1].slat, 47.5);
    EXPECT_DOUBLE_EQ(outline[1].lat, 47 + 1 / 3.0);
    EXPECT_DOUBLE_EQ(outline[1].elat, 47 + 1 / 6.0);
    EXPECT_TRUE(outline[2].clockwise);
    EXPECT_DOUBLE_EQ(outline[2].slat, 47 + 1 / 6.0) << "the second arc starts at the first one's end";
    EXPECT_DOUBLE_EQ(outline[2].elat, -47.5);
    EXPECT_DOUBLE_EQ(outline[2].elon, -8.5);
    EXPECT_DOUBLE_EQ(outline[3].radius, 2.5);
    EXPECT_DOUBLE_EQ(outline[3].lat, 47.5);
}

TEST(TNPParserTest, CommentsUseTheHash)
{
    const ParsedAirspaces parsed = parse({"#", "# TITLE=hidden", "TITLE=SHOWN", "CLASS=G", "#POINT=junk", "*"});
    ASSERT_EQ(parsed.failure, "");
    ASSERT_EQ(parsed.items.size(), 1u);
    EXPECT_EQ(*parsed.items[0].name, "SHOWN");
    EXPECT_TRUE(parsed.items[0].polygon.empty());
}

}  // namespace
