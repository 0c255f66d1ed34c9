// Reads airspace files in the TNP text format: the line grammar, coordinate
// reader and outline lines of that format over the items, import and writing
// of OpenAirParser.
//
// A zone begins at a TITLE line. TYPE and CLASS lines between a TITLE and
// its first outline line belong to that zone; those after a zone's outline,
// or before the first TITLE, belong to the next TITLE's zone. A recognised
// TYPE wins over CLASS whatever their order; a zone naming no class takes the
// class of the last one understood when the next TITLE comes, and a zone
// still without class is dropped then.
#pragma once

#include <vector>

#include "pelindor/aerodata/OpenAirParser.h"

class TNPParser : public OpenAirParser {
public:
    // Fixed columns: a hemisphere letter and DDMMSS, then a hemisphere letter
    // and DDDMMSS ("N473000 E0083000"); blanks are removed first. Throws
    // ParseError.
    void getLatLon(std::string_view text, double& lat, double& lon) const override;

protected:
    char commentStartOfLine() const override { return '#'; }
    std::string_view emptyLine() const override { return "#\r\n"; }
    void parseGrammarLine(std::string_view line) override;

private:
    // A TYPE or CLASS line waiting for its zone.
    struct ClassLine {
        bool isType;
        std::string value;
    };

    void startZone(std::string_view title);
    void applyClassLine(const ClassLine& line);
    void readCircle(std::string_view value);
    void readArc(std::string_view value, bool clockwise);
    // The fixed-column coordinates of the text after `key` in `value`, at
    // most `length` characters of it.
    void readKeyedCoordinates(std::string_view value, std::string_view key, double& lat, double& lon) const;
    double readField(std::string_view digits) const;

    int lastType_ = 0;
    std::vector<ClassLine> pendingClassLines_;
};
