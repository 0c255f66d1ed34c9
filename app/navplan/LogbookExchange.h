#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// The logbook as it leaves and enters the device: the tab-separated text of
// the mail attachment and of the transfer page's month files, the mail's HTML
// table, the month files themselves, and the import of such a text.
//
// One layout serves both texts: a header line, then one line per flight. A
// tab, a carriage return, a line feed or a backslash inside a field is
// written as "\t", "\r", "\n" or "\\" and read back, so a remark with a line
// break stays on its flight's line; a field without them is written as it
// always was, so older files import the same. Dates are the block-off day at
// UTC ("2013/04/05"), which the import reads back on any device.
//
// Each operation opens its own connection to the database, so the transfer
// page's threads call them beside the screens; every value reaches SQLite as
// a bound parameter.
class LogbookExchange {
public:
    static constexpr const char* kHeader =
        "date\tacft\tdep\tblock-off time\ttake-off time\tarr\tlanding time\tblock-on time\tldgs\ttft\ttt\tcrew\t"
        "remark\n";

    explicit LogbookExchange(Ref<NSString> databasePath);

    // The text of these records (the logbook's records, "times" inside), UTF-8.
    static Ref<NSData> logsToFile(const NSArray* flights);
    // The mail's HTML body of these records, every value escaped.
    static Ref<NSString> logsToHTML(const NSArray* flights);

    // One entry per month that has flights, oldest first: "file_name" (the
    // month's name and year), "file_id" ("2013-04"), "file_description".
    Ref<NSArray> availableVirtualFiles() const;
    // The month's text, UTF-8; the header alone for a month without flights,
    // nil for an id that names no month.
    Ref<NSData> virtualItemForID(const NSString* fileID) const;
    // Deletes the month's flights; false for an id that names no month or
    // when the statement fails.
    [[nodiscard]] bool deleteVirtualItemWithID(const NSString* fileID) const;
    // Adds the flights of a tab-separated text in one transaction. False, with
    // the reason through `resultLog` when given: "Invalid file.", "Empty
    // file." or "Syntax error at line %i" (the lines before it stay
    // imported). A header without "date" imports nothing and succeeds.
    [[nodiscard]] bool importItem(const NSData* item, Ref<NSString>* resultLog) const;

    // "2013-04" (or "2013-4") as year and month; false unless a year above 0
    // and a month 1 to 12, digits only.
    static bool monthOfFileID(const std::string& fileID, int& year, int& month);
    // A field as written: the four characters above escaped.
    static std::string escapedField(const std::string& text);
    static std::string unescapedField(const std::string& text);
    // The line's date field read as the import reads it: "2013/04/05",
    // "04/05/13" (month/day/year), "05.04.13"; false for anything else.
    static bool dateOfField(const std::string& text, int& year, int& month, int& day);

private:
    const Ref<NSString> databasePath_;
};
