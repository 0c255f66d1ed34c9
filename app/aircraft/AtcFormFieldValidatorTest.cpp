// The form cells of the kit checking a flight-plan form through the plan's
// own grammar checks, typed into as a person would.
#include "app/aircraft/AtcFormFieldValidator.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/ui/FormCellTestSupport.h"
#include "kit/ui/UITableViewCellKeyPath.h"
#include "kit/ui/UITextInputCell.h"
#include "pelindor/flightplans/AtcFlightPlan.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseDocument.h"
#include "qlx/testing/BaseStringText.h"

namespace {

const char* const freeText = "^[^-\\(\\)]{1,50}$";
const char* const fourLetters = "^[[:alpha:]]{4,4}$";
const char* const hhmm = "^[[:digit:]]{2,2}[012345][[:digit:]]$";

// The flight plan's class name, as the plan itself answers it.
const char* planClassName()
{
    static const char* const name = [] {
        auto* plan = new AtcFlightPlan();
        const char* answer = plan->className();
        BaseObject::release(plan);
        return answer;
    }();
    return name;
}

// A form document under the flight plan's class name: the cells carry
// grammars only for that class.
class PlanForm : public BaseDocument {
public:
    const char* className() const override { return planClassName(); }
};

class AtcFormFieldValidatorTest : public FormCellTest {
protected:
    AtcFormFieldValidatorTest() : FormCellTest(&checks) { buildForm(); }
    ~AtcFormFieldValidatorTest() override { BaseObject::release(form); }

    void put(const std::string& path, BaseObject* value)
    {
        ASSERT_GE(form->setValueForKeyPath(value, baseString(path), nullptr, 1), 0) << path;
    }
    void textField(const std::string& path, const char* grammar)
    {
        put(path + ".value", baseString(""));
        put(path + ".grammar", baseString(grammar));
    }
    void numberField(const std::string& path, const char* grammar)
    {
        put(path + ".value", new (0) BaseNumber(static_cast<long long>(UITextInputCell::noValue)));
        put(path + ".grammar", baseString(grammar));
    }
    // The form up to item 18's EET/ entry with its defaults and grammars, in
    // index order, as the plan builds it (arrays grow by appending).
    void buildForm()
    {
        textField("flightPlan.0.aircraftInfo.0.aircraftId", "^[[:alnum:]]{2,7}(/(REQ|A[01234567]{4,4}))?$");
        const std::string info = "flightPlan.1.flightInfo.";
        put(info + "0.flightRules.selectedValue", new (0) BaseNumber(1));
        put(info + "1.flightTypes.selectedValue", new (0) BaseNumber(2));
        textField(info + "2.departureAirport", "^([[:blank:]]*|[[:alpha:]]{4,4})$");
        numberField(info + "3.departureTime", "^([01][[:digit:]]|2[0123])[012345][[:digit:]]$");
        numberField(info + "4.departureDate", "^([[:blank:]]*|([[:digit:]]{2,2}(0[123456789]|1[012])"
                                              "(0[123456789]|[12][[:digit:]]|3[01])))$");
        textField(info + "5.cruisingSpeed", "^([KN][[:digit:]]{4,4}|M[[:digit:]]{3,3})$");
        textField(info + "6.cruisingLevel", "^(([FA][[:digit:]]{3,3}|[SM][[:digit:]]{4,4})|VFR)$");
        textField(info + "7.route", "^[[:alpha:]]{2,5}( +[[:alpha:]]{2,5})*$");
        textField(info + "8.destinationAirport", fourLetters);
        numberField(info + "9.totalEET", hhmm);
        textField(info + "10.alternateAirport", fourLetters);
        textField(info + "11.2ndAlternateAirport", fourLetters);
        const std::pair<const char*, const char*> indicators[] = {
            {"STS/", "^(ALTRV|ATFMX|FFR|FLTCK|HAZMAT|HEAD|HOSP|HUM|MARSA|MEDEVAC|NONRVSM|SAR|STATE)$"},
            {"PBN/", "^(A1|B1|B2|B3|B4|B5|B6|C1|C2|C3|C4|D1|D2|D3|D4|L1|O1|O2|O3|O4|S1|S2|T1|T2){1,8}$"},
            {"EUR/", "^PROTECTED$"},
            {"NAV/", freeText}, {"COM/", freeText}, {"DAT/", freeText}, {"SUR/", freeText},
            {"DEP/", freeText}, {"DEST/", freeText}, {"REG/", freeText},
            {"EET/", ""},
        };
        int index = 0;
        for (const auto& [indicator, grammar] : indicators)
            textField(info + "12.otherInfo." + std::to_string(index++) + "." + indicator, grammar);
    }

    // A cell of the form at the key path, showing the input.
    Ref<UITextInputCell> cellFor(const std::string& keyPath, Ref<NSObject> input)
    {
        auto cell = makeRef<UITextInputCell>("input");
        window->addSubview(cell);
        cell->setDoc(form);
        UITableViewCellKeyPath::setKeyPath(cell.get(), NSString::stringWithUTF8String(keyPath.c_str()));
        cell->setInput(std::move(input));
        return cell;
    }
    // Types into the cell's field as a person would and leaves it.
    static void enter(UITextInputCell* cell, const std::string& typed)
    {
        cell->textField()->setText(NSString::stringWithUTF8String(""));
        ASSERT_TRUE(UIDriver::tap(cell->textField()));
        if (!typed.empty()) {
            ASSERT_TRUE(UIDriver::type(typed));
        }
        ASSERT_TRUE(UIDriver::pressReturn());
    }
    static bool shownValid(UITextInputCell* cell)
    {
        return cell->backgroundColor()->isEqual(cell->validInputBgColor());
    }
    static bool shownInvalid(UITextInputCell* cell)
    {
        return cell->backgroundColor()->isEqual(cell->invalidInputBgColor()) &&
               cell->textField()->textColor()->isEqual(cell->textField()->invalidInputColor());
    }

    BaseAutoreleasePool pool;
    AtcFormFieldValidator checks;
    BaseDocument* form = new PlanForm();
};

TEST_F(AtcFormFieldValidatorTest, TypedFieldsAreCheckedByTheirGrammars)
{
    struct Case {
        const char* field;
        bool number;
        const char* typed;
        bool valid;
    };
    // Each field is given a refused text before an accepted one, so that the
    // accepted one has a colour to change.
    const Case cases[] = {
        {"flightPlan.0.aircraftInfo.0.aircraftId", false, "HB-XYZ", false},
        {"flightPlan.0.aircraftInfo.0.aircraftId", false, "HBXYZ/REQ", true},
        {"flightPlan.1.flightInfo.3.departureTime", true, "2400", false},
        {"flightPlan.1.flightInfo.3.departureTime", true, "930", false},
        {"flightPlan.1.flightInfo.3.departureTime", true, "0930", true},
        {"flightPlan.1.flightInfo.8.destinationAirport", false, "LSZ1", false},
        {"flightPlan.1.flightInfo.8.destinationAirport", false, "LSZH", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\"");
        const std::string path = std::string(c.field) + ".value";
        Ref<UITextInputCell> cell =
            cellFor(path, c.number ? Ref<NSObject>(NSNumber::numberWithLongLong(UITextInputCell::noValue))
                                   : Ref<NSObject>(NSString::stringWithUTF8String("")));
        enter(cell.get(), c.typed);
        EXPECT_EQ(shownValid(cell.get()), c.valid);
        EXPECT_EQ(shownInvalid(cell.get()), !c.valid);
        BaseObject* stored = form->valueForKeyPath(baseString(path));
        ASSERT_NE(stored, nullptr);
        if (c.number) {
            auto* number = dynamic_cast<BaseNumber*>(stored);
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->doubleValue(), std::stod(c.typed));
        } else {
            auto* text = dynamic_cast<BaseString*>(stored);
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text->cString(), c.typed);
        }
    }
}

TEST_F(AtcFormFieldValidatorTest, AnEmptyFieldIsCheckedOnlyWhenAsked)
{
    Ref<UITextInputCell> destination =
        cellFor("flightPlan.1.flightInfo.8.destinationAirport.value", NSString::stringWithUTF8String(""));
    enter(destination.get(), "");
    EXPECT_TRUE(shownValid(destination.get()));
    destination->setValidateIfEmpty(true);  // as when the plan is sent
    destination->colorizeCell();
    EXPECT_TRUE(shownInvalid(destination.get())) << "four letters are required";
}

TEST_F(AtcFormFieldValidatorTest, OtherInformationSummaryFollowsEveryEntry)
{
    // The EET/ entry's empty grammar accepts any text; the empty entries are allowed.
    put("flightPlan.1.flightInfo.12.otherInfo.10.EET/.value", baseString("LSAS0130"));
    Ref<UITextInputCell> summary = cellFor("flightPlan.1.flightInfo.12", NSString::stringWithUTF8String("PBN/ EET/"));
    summary->colorizeCell();
    EXPECT_TRUE(shownValid(summary.get()));

    Ref<UITextInputCell> pbn =
        cellFor("flightPlan.1.flightInfo.12.otherInfo.1.PBN/.value", NSString::stringWithUTF8String(""));
    enter(pbn.get(), "B2D");  // the trailing D is no code
    EXPECT_TRUE(shownInvalid(pbn.get()));
    summary->colorizeCell();
    EXPECT_TRUE(shownInvalid(summary.get()));

    enter(pbn.get(), "B2D2");
    EXPECT_TRUE(shownValid(pbn.get()));
    summary->colorizeCell();
    EXPECT_TRUE(shownValid(summary.get()));
}

}  // namespace
