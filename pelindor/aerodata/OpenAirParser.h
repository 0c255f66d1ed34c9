// Reads airspace files in the OpenAir text format, one line at a time, into
// airspace items, and imports a whole file into the zones of an airspace
// database. The grammar is lenient: a line is recognised by its first
// characters and other lines are skipped; malformed coordinates and arcs stop
// the file with a reason that names the line.
//
// A zone begins at an "AC" or "AN" line, whichever comes first; a second one
// begins the next zone. Arcs and circles turn about the zone's last "V X="
// centre (an arc or circle without one is a parse error), and a "V D="
// direction holds until the next "V D=" or the next zone. Coordinates are
// degrees:minutes:seconds (seconds may have a fraction) or degrees:decimal
// minutes; a minute or second of 60 carries into the next degree or minute.
// Names are UTF-8 when they are valid UTF-8, else ISO Latin-1; the limits
// are ISO Latin-1.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pelindor/aerodata/AirspaceItem.h"

class SQLWrapper;

class OpenAirParser {
public:
    OpenAirParser();
    virtual ~OpenAirParser();
    OpenAirParser(const OpenAirParser&) = delete;
    OpenAirParser& operator=(const OpenAirParser&) = delete;

    // Parses one line (with or without its line break). False on a parse
    // error, with the reason in failureReason; the file is then abandoned.
    [[nodiscard]] bool parseLine(std::string_view line);
    // The end of the file: the zone being read, whatever its class, joins allItems.
    void finishFile();

    // Parses the file and writes every zone with a name and a limit into the
    // table "zones" of the database, in one transaction with bound values:
    // `custom` 1, `user_tag` the tag, `zone_country` the file's base name.
    // False with nothing written on a parse error (failureReason says which
    // line and why), when the file cannot be read or the database refuses a
    // row (failureReason empty).
    [[nodiscard]] bool parseFile(const std::string& path, SQLWrapper* database, const std::string& userTag);

    const std::vector<AirspaceItem>& allItems() const { return allItems_; }
    const std::string& failureReason() const { return failureReason_; }
    int currentLine() const { return currentLine_; }
    // The driver numbers the lines from 1; a caller feeding parseLine itself may too.
    void setCurrentLine(int line) { currentLine_ = line; }

    // Degrees:minutes:seconds or degrees:decimal minutes, a hemisphere letter
    // after each half ("47:30:00 N 008:30:00 E", "47:30.5N 8:30.5E"); blanks
    // anywhere and a trailing "*" comment are allowed. Throws ParseError.
    virtual void getLatLon(std::string_view text, double& lat, double& lon) const;

protected:
    class ParseError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    virtual char commentStartOfLine() const { return '*'; }
    virtual std::string_view emptyLine() const { return "*\r\n"; }
    // One line of the grammar, past the checks for empty and comment lines.
    // Throws ParseError.
    virtual void parseGrammarLine(std::string_view line);

    // A new current item; the centre and direction of arcs start over.
    AirspaceItem& startItem();
    // The current item, if any, joins allItems.
    void appendCurrentItem();
    // Throws ParseError with "Parse error at line %i".
    [[noreturn]] void failAtLine() const;
    // The text of the line after `token` and the one separator that follows
    // it, or false when the line does not start with `token`.
    static bool valueAfter(std::string_view line, std::string_view token, std::string_view& value);
    // The leading decimal number of the text after blanks (0 when it does
    // not start with one): an optional sign, digits and a fraction, never an
    // exponent, an infinity or "nan".
    static double leadingNumber(std::string_view text);
    // Line breaks trimmed from both ends, then blanks.
    static std::string trimmedText(std::string_view value);
    // ISO Latin-1 bytes as UTF-8.
    static std::string latin1ToUTF8(std::string_view text);

    std::optional<AirspaceItem> currentItem_;
    std::vector<AirspaceItem> allItems_;
    int currentLine_ = 0;
    std::string currentFile_;
    std::string failureReason_;

private:
    static int classForToken(std::string_view value);
    // A zone's name: as it is when it is valid UTF-8 (files written today),
    // else read as ISO Latin-1.
    static std::string nameText(std::string_view text);

    void readArcByAngles(std::string_view value);
    void readArcByEndPoints(std::string_view value);
    void readVariable(std::string_view value);
    void readCircle(std::string_view value);
    // Throws unless a "V X=" of this zone gave a centre.
    void requireCentre() const;
    [[noreturn]] void failMissingColon(bool latitude) const;
    double readHalf(std::string_view text, bool latitude) const;

    bool hasCentre_ = false;
    double centreLat_ = 0, centreLon_ = 0;
    bool clockwise_ = true;
};
