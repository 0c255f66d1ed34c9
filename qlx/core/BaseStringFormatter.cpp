// BaseString's printf-style formatter and the splitting of key-value texts.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseCLocale.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/core/BaseTypedDictionary.h"

namespace {

// Each directive is printed into this buffer. Widths and precisions have at
// most two digits and long texts bypass it, so the longest output ("%.99f" of
// -DBL_MAX, 410 bytes) fits.
constexpr int kScratchSize = 512;
// A text longer than this, printed without a precision, is appended directly.
constexpr uint32_t kLongText = 99;

struct Directive {
    const char* end = nullptr;  // just after the conversion byte
    char flags[6] = {};         // each flag once: repeating one changes nothing
    char width[3] = {};
    char precision[4] = {};     // "." and up to two digits, or empty
    int lengthSum = 0;          // "h" -1, "l" +1, "L" +2, "z" 0
    char conversion = 0;        // 0 when the format ends inside the directive
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the directive whose "%" is at `percent`.
Directive scanDirective(const char* percent)
{
    Directive d;
    const char* p = percent + 1;
    int flagCount = 0;
    for (; *p && std::strchr("-+ #0", *p); ++p) {
        if (!std::memchr(d.flags, *p, static_cast<std::size_t>(flagCount)))
            d.flags[flagCount++] = *p;
    }
    for (int i = 0; i < 2 && isDigit(*p); ++i)
        d.width[i] = *p++;
    if (*p == '.') {
        d.precision[0] = *p++;
        for (int i = 1; i < 3 && isDigit(*p); ++i)
            d.precision[i] = *p++;
    }
    for (; *p && std::strchr("hlLz", *p); ++p) {
        switch (*p) {
        case 'h': --d.lengthSum; break;
        case 'l': ++d.lengthSum; break;
        case 'L': d.lengthSum += 2; break;
        default: break;  // "z" weighs nothing
        }
    }
    d.conversion = *p;
    d.end = *p ? p + 1 : p;
    return d;
}

static_assert(sizeof(int) == 4 && sizeof(long long) == 8, "the formatter reads 32-bit ints and 64-bit long longs");

// Integer arguments are 64 bits wide only when the length weights sum above 1;
// every other integer directive, "%ld" and "%zu" included, takes 32 bits.
bool takes64Bits(const Directive& d)
{
    return d.lengthSum > 1;
}

// The length modifier that prints the argument in the host's C types: "ll"
// for a 64-bit one; for a 32-bit one, none, or "h" / "hh" to narrow it the way
// the directive asks.
const char* integerModifier(const Directive& d)
{
    if (takes64Bits(d))
        return "ll";
    if (d.lengthSum >= 0)
        return "";
    return d.lengthSum == -1 ? "h" : "hh";
}

// The directive as the system library reads it: its flags, width and
// precision with the given length modifier and conversion (at most 15 bytes).
struct PrintDirective {
    char text[24];
    PrintDirective(const Directive& d, const char* modifier, char conversion)
    {
        char* p = text;
        *p++ = '%';
        for (const char* part : {static_cast<const char*>(d.flags), static_cast<const char*>(d.width),
                                 static_cast<const char*>(d.precision), modifier}) {
            for (; *part; ++part)
                *p++ = *part;
        }
        *p++ = conversion;
        *p = 0;
    }
};

template <class Value>
void printDirective(BaseString* target, const PrintDirective& directive, Value value)
{
    char scratch[kScratchSize];
    int n = std::snprintf(scratch, sizeof scratch, directive.text, value);
    if (n > 0)
        target->appendBytes(scratch, std::min(n, kScratchSize - 1));
}

// %s, %S and %@: the text printed as "%s" would, but appended directly when no
// flag, width or precision applies, or when it is long and has no precision.
void appendText(BaseString* target, const Directive& d, const char* text, uint32_t length)
{
    if (!text) {
        target->appendBytes("(null)", 6);
        return;
    }
    bool hasPrecision = d.precision[0] != 0;
    if ((!d.flags[0] && !d.width[0] && !hasPrecision) || (!hasPrecision && length > kLongText)) {
        target->appendBytes(text, static_cast<int>(length));
        return;
    }
    printDirective(target, PrintDirective(d, "", 's'), text);
}

}  // namespace

void BaseString::appendFormatV(const char* format, va_list arguments)
{
    if (!format)
        return;
    // The format may be this string's own text, which appending can move.
    std::string ownText;
    if (pointsIntoText(format)) {
        ownText.assign(format);
        format = ownText.c_str();
    }
    BaseCLocaleScope cLocale;
    const char* p = format;
    while (*p) {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            appendBytes(p, -1);
            return;
        }
        appendBytes(p, static_cast<int>(percent - p));
        if (percent[1] == '%') {
            appendBytes("%", 1);
            p = percent + 2;
            continue;
        }
        Directive d = scanDirective(percent);
        if (!d.conversion)
            return;
        p = d.end;
        switch (d.conversion) {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X': {
            PrintDirective directive(d, integerModifier(d), d.conversion);
            if (takes64Bits(d))
                printDirective(this, directive, va_arg(arguments, long long));
            else
                printDirective(this, directive, va_arg(arguments, int));
            break;
        }
        case 'c': printDirective(this, PrintDirective(d, "", 'c'), va_arg(arguments, int)); break;
        case 'p': printDirective(this, PrintDirective(d, "", 'p'), va_arg(arguments, void*)); break;
        case 'e':
        case 'f':
        case 'g':
        case 'E':
        case 'G': printDirective(this, PrintDirective(d, "", d.conversion), va_arg(arguments, double)); break;
        case 't': {
            char digits[24];
            int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(va_arg(arguments, time_t)));
            appendBytes(digits, n);
            break;
        }
        case 's': {
            const char* text = va_arg(arguments, const char*);
            appendText(this, d, text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
            break;
        }
        case 'S': {
            const BaseString* string = va_arg(arguments, const BaseString*);
            appendText(this, d, string ? string->bytes() : nullptr, string ? string->length() : 0);
            break;
        }
        case '@': {
            const BaseObject* object = va_arg(arguments, const BaseObject*);
            const BaseString* text = object ? object->toString(BaseFormatQuotedPropertyList) : nullptr;
            appendText(this, d, text ? text->bytes() : nullptr, text ? text->length() : 0);
            break;
        }
        case 'P': appendPathComponent(va_arg(arguments, const BaseString*)); break;
        default:
            // Not a conversion of the formatter: no argument, the directive's
            // own text.
            appendBytes(percent, static_cast<int>(d.end - percent));
            break;
        }
    }
}

void BaseString::appendFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    appendFormatV(format, arguments);
    va_end(arguments);
}

BaseString* BaseString::initWithFormatV(const char* format, va_list arguments)
{
    setBytes("", 0);
    appendFormatV(format, arguments);
    return this;
}

BaseString* BaseString::initWithFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    initWithFormatV(format, arguments);
    va_end(arguments);
    return this;
}

BaseString* BaseString::stringWithFormatV(const char* format, va_list arguments)
{
    auto* result = new (0) BaseString();
    result->appendFormatV(format, arguments);
    return result;
}

BaseString* BaseString::stringWithFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    BaseString* result = stringWithFormatV(format, arguments);
    va_end(arguments);
    return result;
}

BaseTypedDictionary<BaseString>* BaseString::dictionaryFromComponents(const char* pairSeparator,
                                                                      const char* keyValueSeparator) const
{
    // Made before the routine's own pool opens: it belongs to the caller's.
    auto* result = new (0) BaseTypedDictionary<BaseString>(1);
    BaseAutoreleasePool pool;
    for (BaseString* pair : BaseTypedArray<BaseString>::ConstIterator(componentsSeparatedByString(pairSeparator))) {
        BaseTypedArray<BaseString>* parts = pair->componentsSeparatedByString(keyValueSeparator);
        if (parts->count() == 2)
            result->setObjectForKey(parts->objectAtIndex(1), parts->objectAtIndex(0));
    }
    return result;
}
