#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/Ref.h"

enum NSDateFormatterStyle {
    NSDateFormatterNoStyle = 0,
    NSDateFormatterShortStyle = 1,
    NSDateFormatterMediumStyle = 2,
    NSDateFormatterLongStyle = 3,
};

// Dates to text and back, in English, by a pattern or by styles.
//
// Patterns take the fields yyyy (or y), M, MM, MMM (month abbreviation), MMMM
// (month name), d, dd, H, HH, h, hh, m, mm, s, ss, a (AM/PM) and Z/ZZ/ZZZ
// (the offset as "+0100"); text between single quotes and every other character stands for
// itself. The styles give the pattern when none is set: medium date
// "MMM d, y" ("May 4, 2013"), medium time "h:mm:ss a" ("9:12:40 AM"),
// short date "M/d/yy", short time "h:mm a", long date "MMMM d, y" ("May 4,
// 2013"), long time "h:mm:ss a Z", joined by a space.
class NSDateFormatter : public NSObject {
public:
    NSDateFormatter();

    void setDateStyle(NSDateFormatterStyle style);
    void setTimeStyle(NSDateFormatterStyle style);
    void setDateFormat(std::string format);
    const std::string& dateFormat() const noexcept { return format_; }
    // The system's zone unless set.
    void setTimeZone(Ref<NSTimeZone> zone);
    NSTimeZone* timeZone() const noexcept { return timeZone_.get(); }

    Ref<NSString> stringFromDate(const NSDate* date) const;
    // Nil unless the whole text matches the pattern and names a real moment;
    // an offset in the text wins over the formatter's zone.
    Ref<NSDate> dateFromString(const NSString* text) const;

private:
    struct Token {
        char field;  // 0 for literal text
        int width;
        std::string literal;
    };
    std::vector<Token> tokens() const;
    void applyStyles();

    NSDateFormatterStyle dateStyle_ = NSDateFormatterNoStyle;
    NSDateFormatterStyle timeStyle_ = NSDateFormatterNoStyle;
    std::string format_;
    Ref<NSTimeZone> timeZone_;
};
