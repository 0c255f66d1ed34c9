/*
 * Exercises the grammar validator and the field checks built on it. The check helper runs one
 * pattern against one text, and record builds the dictionary that AtcFlightPlan::validateField
 * reads. The fixture's pool lives for one test and takes the objects made with new (0), while
 * validators made with plain new are released by hand. The two locale tests change the
 * process-wide locale and put it back before they assert.
 */
#include "pelindor/flightplans/FplGrammarValidator.h"

#include "pelindor/flightplans/AtcFlightPlan.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/testing/BaseStringText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Two to seven letters or digits, then optionally /REQ or /A with exactly four digits from 0 to 7,
// so HBXYZ/A7000 fits and HBXYZ/A7800 does not.
const char* const aircraftId = "^[[:alnum:]]{2,7}(/(REQ|A[01234567]{4,4}))?$";
// Runs from 0000 to 2359: a first digit of 2 allows only 0 to 3 after it, and the minutes start
// with 0 to 5.
const char* const departureTime = "^([01][[:digit:]]|2[0123])[012345][[:digit:]]$";
// One to eight two-character codes in a row with no separator; the same code may repeat.
const char* const pbn = "^(A1|B1|B2|B3|B4|B5|B6|C1|C2|C3|C4|D1|D2|D3|D4|L1|O1|O2|O3|O4|S1|S2|T1|T2){1,8}$";
const char* const fourLetters = "^[[:alpha:]]{4,4}$";
const char* const oneOrTwoDigits = "^[[:digit:]]{1,2}$";

class FplGrammarTest : public ::testing::Test {
protected:
    static bool check(const char* pattern, const std::string& value)
    {
        auto* validator = new FplGrammarValidator(baseString(pattern));
        // The length is passed explicitly so that a NUL inside the value reaches the validator
        // instead of ending the text.
        const bool valid = validator->validate(new (0) BaseString(value.data(), static_cast<int>(value.size())));
        BaseObject::release(validator);
        return valid;
    }
    static BaseDictionary* record(BaseObject* value, const char* grammar)
    {
        auto* r = new (0) BaseDictionary();
        r->setObjectForCStringKey(value, "value");
        r->setObjectForCStringKey(baseString(grammar), "grammar");
        return r;
    }
    BaseAutoreleasePool pool_;
};

TEST_F(FplGrammarTest, FieldGrammarsAcceptAndRefuse)
{
    struct Case {
        const char* pattern;
        const char* value;
        bool valid;
    };
    // 2400 fails because 24 fits neither hour branch, and 930 because four digits are required.
    // B2D fails because the D left after B2 is not a complete code.
    const Case cases[] = {
        {aircraftId, "HBXYZ", true},
        {aircraftId, "HBXYZ/REQ", true},
        {aircraftId, "HB-XYZ", false},
        {departureTime, "0930", true},
        {departureTime, "2400", false},
        {departureTime, "930", false},
        {pbn, "B2D2", true},
        {pbn, "B2D", false},
        {fourLetters, "", false},
        {fourLetters, "LSZH", true},
        {fourLetters, "lszh", true},
        {"^[ABCDEH]$", "a", false}, // case-sensitive
    };
    for (const Case& c : cases)
        EXPECT_EQ(check(c.pattern, c.value), c.valid) << c.pattern << " on \"" << c.value << "\"";
}

TEST_F(FplGrammarTest, TheWholeTextMustMatchEvenWithoutAnchors)
{
    EXPECT_TRUE(check("[[:digit:]]{4}", "0930"));
    // The digits do match here, but from offset 1, and the validator wants the match to start at
    // 0.
    EXPECT_FALSE(check("[[:digit:]]{4}", "x0930"));
    EXPECT_FALSE(check("[[:digit:]]{4}", "0930x"));
    // The longest match is AB, ending at 2 of 3 characters, so the C is left over. For AB alone
    // the same match ends at the text's length, although the shorter branch A is listed first.
    EXPECT_FALSE(check("A|AB", "ABC"));
    EXPECT_TRUE(check("A|AB", "AB"));
    // Read as a C string this would be just LSZH, which the grammar accepts; the validator refuses
    // it for the NUL before matching.
    EXPECT_FALSE(check(fourLetters, std::string("LSZH\0X", 6))) << "a NUL hides no tail";
}

TEST_F(FplGrammarTest, AnEmptyGrammarAcceptsEveryText)
{
    // The EET/ entry of item 18 carries the empty grammar.
    for (const char* value : {"", "LSAS0130", "any text"})
        EXPECT_TRUE(check("", value)) << value;
}

TEST_F(FplGrammarTest, AGrammarThatDoesNotCompileMatchesNothing)
{
    // In order: a bracket that is never closed, an open group, a repeat whose minimum exceeds its
    // maximum, and an unknown character class.
    for (const char* broken : {"^[[:alpha:]$", "(", "a{2,1}", "[[:nosuchclass:]]"})
        EXPECT_FALSE(check(broken, "a")) << broken;
    EXPECT_FALSE(AtcFlightPlan::matchesGrammar(nullptr, baseString(fourLetters)));
    EXPECT_FALSE(AtcFlightPlan::matchesGrammar(baseString("LSZH"), nullptr));
}

TEST_F(FplGrammarTest, CharacterClassesIgnoreTheProcessLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "the fr_FR.UTF-8 locale is not installed (scripts/setup makes it)";
    // In the French locale Ü is a letter, so the process's own rules would count four letters
    // here. The result is stored first so that the locale is restored before the expectation runs.
    const bool accented = check(fourLetters, "ZÜRI");
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_FALSE(accented) << "only ASCII letters are letters of a field";
}

TEST_F(FplGrammarTest, DescriptionIsThePattern)
{
    auto* validator = new FplGrammarValidator(baseString(fourLetters));
    EXPECT_STREQ(validator->className(), "FplGrammarValidator");
    EXPECT_EQ(validator->toString(BaseFormatRaw)->view(), fourLetters);
    BaseObject::release(validator);
}

TEST_F(FplGrammarTest, FieldRecordsOfValuesAndChoices)
{
    EXPECT_TRUE(AtcFlightPlan::validateField(record(baseString(""), "^(ALTRV|HOSP)$"), true)) << "empty STS/ allowed";
    EXPECT_FALSE(AtcFlightPlan::validateField(record(baseString(""), fourLetters), false)) << "empty destination";
    EXPECT_TRUE(AtcFlightPlan::validateField(record(new (0) BaseNumber(-9999999LL), departureTime), true))
        << "the unset number is empty";
    // The same unset number is refused once empty is not allowed: it is checked as "", which lacks
    // the four digits.
    EXPECT_FALSE(AtcFlightPlan::validateField(record(new (0) BaseNumber(-9999999LL), departureTime), false));
    EXPECT_TRUE(AtcFlightPlan::validateField(record(new (0) BaseNumber(1), oneOrTwoDigits), false));
    EXPECT_FALSE(AtcFlightPlan::validateField(record(new (0) BaseNumber(930), departureTime), false))
        << "the stored number reads 930, not 0930";

    auto* choice = new (0) BaseDictionary();
    choice->setObjectForCStringKey(new (0) BaseNumber(-1), "selectedValue");
    // Allowing empty has no effect on choices: -1 is refused even with true passed.
    EXPECT_FALSE(AtcFlightPlan::validateField(choice, true));
    choice->setObjectForCStringKey(new (0) BaseNumber(2), "selectedValue");
    EXPECT_TRUE(AtcFlightPlan::validateField(choice, false));

    auto* several = new (0) BaseDictionary();
    auto* indices = new (0) BaseArray();
    several->setObjectForCStringKey(indices, "selectedValues");
    EXPECT_FALSE(AtcFlightPlan::validateField(several, true));
    // The array is filled after it went into the record, so this relies on the dictionary holding
    // the same array and not a copy.
    indices->addObject(new (0) BaseNumber(0));
    EXPECT_TRUE(AtcFlightPlan::validateField(several, true));

    EXPECT_FALSE(AtcFlightPlan::validateField(new (0) BaseDictionary(), true)) << "neither value nor choice";
    EXPECT_FALSE(AtcFlightPlan::validateField(nullptr, true));
}

TEST_F(FplGrammarTest, NumbersReadTheSameUnderAnyLocale)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "the fr_FR.UTF-8 locale is not installed (scripts/setup makes it)";
    // French writes the decimal mark as a comma, so the number's text must still be 1.5 for the
    // escaped dot in the pattern to match.
    const bool valid = AtcFlightPlan::validateField(record(new (0) BaseNumber(1.5), "^1\\.5$"), false);
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_TRUE(valid);
}

} // namespace
