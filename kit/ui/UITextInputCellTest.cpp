#include "kit/ui/UITextInputCell.h"

#include <gtest/gtest.h>

#include <regex.h>

#include <string>
#include <vector>

#include "kit/ui/CoordinateInputCell.h"
#include "kit/ui/FormCellTestSupport.h"
#include "kit/ui/FormFieldValidator.h"
#include "kit/ui/UITableViewCellDequeue.h"
#include "kit/ui/UITableViewCellKeyPath.h"
#include "kit/ui/UITableViewCellWithCustomImageViewSize.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseDocument.h"

namespace {

// A document that passes the class-name test of the flight-plan documents.
class FlightPlanDocument : public BaseDocument {
public:
    const char* className() const override { return "AtcFlightPlan"; }
};

// Grammar checks as the flight-plan code makes them (whole text, broken
// grammars match nothing); the records remember what they were asked.
class TestValidator : public FormFieldValidator {
public:
    bool matchesGrammar(const BaseString* value, BaseString* grammar) const override
    {
        grammars.push_back(grammar->cString());
        regex_t compiled;
        if (regcomp(&compiled, ("^(" + std::string(grammar->cString()) + ")$").c_str(), REG_EXTENDED | REG_NOSUB))
            return false;
        const bool match = regexec(&compiled, value->cString(), 0, nullptr, 0) == 0;
        regfree(&compiled);
        return match;
    }
    bool validateField(const BaseDictionary* record, bool emptyAllowed) const override
    {
        EXPECT_TRUE(emptyAllowed);
        return record && record->intForCStringKey("ok", 0) == 1;
    }
    mutable std::vector<std::string> grammars;
};

class UITextInputCellTest : public FormCellTest {
protected:
    UITextInputCellTest() : FormCellTest(&validator)
    {
        cell = makeRef<UITextInputCell>("input");
        window->addSubview(cell);
        cell->setDoc(plain);
        cell->textField()->setPlaceholder(nsString("required"));
    }
    ~UITextInputCellTest() override
    {
        BaseObject::release(plain);
        BaseObject::release(plan);
    }

    void useRegion(const char* identifier)
    {
        UIDeviceProfile profile = UIDeviceProfile::phone();
        profile.localeIdentifier = identifier;
        UIDevice::currentDevice()->setProfile(profile);
    }
    void set(BaseDocument* doc, const char* path, BaseObject* value)
    {
        doc->setValueForKeyPath(value, BaseString::stringWithCString(path), nullptr, 1);
    }
    BaseObject* get(BaseDocument* doc, const char* path)
    {
        return doc->valueForKeyPath(BaseString::stringWithCString(path));
    }
    // Types into the cell's field as a person would and leaves it.
    void enter(const std::string& typed)
    {
        cell->textField()->setText(nsString(""));
        ASSERT_TRUE(UIDriver::tap(cell->textField()));
        if (!typed.empty()) {
            ASSERT_TRUE(UIDriver::type(typed));
        }
        ASSERT_TRUE(UIDriver::pressReturn());
    }
    void bind(BaseDocument* doc, const char* keyPath)
    {
        cell->setDoc(doc);
        UITableViewCellKeyPath::setKeyPath(cell.get(), nsString(keyPath));
    }

    BaseAutoreleasePool pool;
    TestValidator validator;
    BaseDocument* plain = new BaseDocument();
    BaseDocument* plan = new FlightPlanDocument();
    Ref<UITextInputCell> cell;
};

TEST_F(UITextInputCellTest, NoValueShowsEmptyAndAnEmptyFieldWritesItBack)
{
    bind(plain, "aircraft.speed");
    cell->setInput(NSNumber::numberWithLongLong(UITextInputCell::noValue));
    EXPECT_EQ(cell->textField()->text()->text(), "");
    EXPECT_EQ(cell->inputType(), UITextInputCell::inputNumber);
    EXPECT_EQ(cell->textField()->keyboardType(), UIKeyboardTypeNumbersAndPunctuation);
    EXPECT_EQ(cell->getInput(), nullptr);
    enter("");
    auto* stored = dynamic_cast<BaseNumber*>(get(plain, "aircraft.speed"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->longLongValue(), UITextInputCell::noValue);
}

TEST_F(UITextInputCellTest, NumbersAreShownInTheRegionAndReadInThreeTries)
{
    useRegion("de_DE");
    bind(plain, "fuel");
    cell->setInput(NSNumber::numberWithDouble(1234.5));
    EXPECT_EQ(cell->textField()->text()->text(), "1.234,5");

    const std::pair<const char*, double> typed[] = {
        {"1.234,5", 1234.5},  // the region's own style
        {"12.5", 12.5},       // a decimal point: the "en_US" try
        {"1 234,5", 1234.5},  // spaces and a comma: the lenient try
    };
    for (const auto& [input, value] : typed) {
        enter(input);
        auto* stored = dynamic_cast<BaseNumber*>(get(plain, "fuel"));
        ASSERT_NE(stored, nullptr) << input;
        EXPECT_DOUBLE_EQ(stored->doubleValue(), value) << input;
        auto number = Ref<NSNumber>(dynamic_cast<NSNumber*>(cell->getInput().get()));
        ASSERT_TRUE(number) << input;
        EXPECT_DOUBLE_EQ(number->doubleValue(), value) << input;
    }
    enter("many");
    EXPECT_EQ(dynamic_cast<BaseNumber*>(get(plain, "fuel"))->longLongValue(), UITextInputCell::noValue);
}

TEST_F(UITextInputCellTest, TextIsWrittenAsTextAndOtherTypesHaveNoValue)
{
    bind(plain, "pilot.name");
    cell->setInput(nsString("Anna"));
    EXPECT_EQ(cell->inputType(), UITextInputCell::inputText);
    enter("Bea");
    auto* stored = dynamic_cast<BaseString*>(get(plain, "pilot.name"));
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored->cString(), "Bea");
    cell->setInputType(5);
    EXPECT_EQ(cell->getInput(), nullptr);
}

TEST_F(UITextInputCellTest, OnlyFlightPlanDocumentsCarryGrammars)
{
    set(plain, "route.grammar", BaseString::stringWithCString("[A-Z]+"));
    bind(plain, "route.value");
    cell->setInput(nsString("lower case"));
    EXPECT_TRUE(cell->inputValid());
    EXPECT_TRUE(validator.grammars.empty());
}

TEST_F(UITextInputCellTest, GrammarComesFromTheLastValueOfTheKeyPath)
{
    set(plan, "item.value.route.grammar", BaseString::stringWithCString("[A-Z]{4}"));
    set(plan, "item.grammar", BaseString::stringWithCString("x"));
    bind(plan, "item.value.route.value");
    const std::pair<const char*, bool> cases[] = {{"EDDF", true}, {"EDD", false}, {"EDDFX", false}};
    for (const auto& [input, valid] : cases) {
        cell->setInput(nsString(input));
        EXPECT_EQ(cell->inputValid(), valid) << input;
    }
    EXPECT_EQ(validator.grammars.back(), "[A-Z]{4}");

    cell->setInput(nsString(""));
    EXPECT_TRUE(cell->inputValid());  // empty and not checked when empty
    cell->setValidateIfEmpty(true);
    EXPECT_FALSE(cell->inputValid());
}

TEST_F(UITextInputCellTest, MissingOrBrokenGrammarMakesTheFieldInvalid)
{
    bind(plan, "route.value");
    cell->setInput(nsString("EDDF"));
    EXPECT_FALSE(cell->inputValid());
    set(plan, "route.grammar", BaseString::stringWithCString("[A-Z"));
    EXPECT_FALSE(cell->inputValid());
    set(plan, "route.grammar", BaseString::stringWithCString("[A-Z]+"));
    EXPECT_TRUE(cell->inputValid());
    FormFieldValidator::setShared(nullptr);
    EXPECT_FALSE(cell->inputValid());
}

TEST_F(UITextInputCellTest, RecordListsPassWhenEveryRecordPasses)
{
    auto record = [](int ok) {
        auto* fields = new (0) BaseDictionary();
        fields->setIntForCStringKey(ok, "ok", 1);
        auto* element = new (0) BaseDictionary();
        element->setObjectForCStringKey(fields, "field");
        return element;
    };
    auto* list = new (0) BaseArray();
    list->addObject(record(1));
    list->addObject(record(1));
    auto* holder = new (0) BaseDictionary();
    holder->setObjectForCStringKey(list, "list");
    set(plan, "equipment", holder);
    bind(plan, "equipment");
    cell->setInput(nsString("S"));
    EXPECT_TRUE(cell->inputValid());
    list->addObject(record(0));
    EXPECT_FALSE(cell->inputValid());
}

TEST_F(UITextInputCellTest, EditingColoursTheCellAndTheTextByValidity)
{
    set(plan, "route.grammar", BaseString::stringWithCString("[A-Z]+"));
    bind(plan, "route.value");
    cell->setInput(nsString(""));
    enter("eddf");
    EXPECT_TRUE(cell->backgroundColor()->isEqual(cell->invalidInputBgColor()));
    EXPECT_TRUE(cell->textField()->textColor()->isEqual(UIColor::redColor().get()));
    EXPECT_EQ(cell->textField()->placeholder()->text(), "required");

    ASSERT_TRUE(UIDriver::tap(cell->textField()));
    EXPECT_TRUE(cell->backgroundColor()->isEqual(cell->validInputBgColor()));
    EXPECT_TRUE(cell->textField()->textColor()->isEqual(UIColor::blackColor().get()));
    cell->textField()->setTextColor(UIColor::blueColor());  // ignored
    EXPECT_TRUE(cell->textField()->textColor()->isEqual(UIColor::blackColor().get()));
    UIDriver::pressReturn();
    enter("EDDF");
    EXPECT_TRUE(cell->backgroundColor()->isEqual(cell->validInputBgColor()));
    EXPECT_STREQ(dynamic_cast<BaseString*>(get(plan, "route.value"))->cString(), "EDDF");

    cell->setInput(nsString("EDDF"));
    cell->colorizeCell();
    EXPECT_TRUE(cell->backgroundColor()->isEqual(cell->validInputBgColor()));
}

TEST_F(UITextInputCellTest, PlaceholderIsDrawnOnlyInItsOwnColour)
{
    auto field = makeRef<TableCellTextField>(CGRectMake(0, 0, 120, 30));
    field->setPlaceholder(nsString("callsign"));
    EXPECT_GT(ViewPixels(field.get()).pixels().coveredIn(0, 0, 120, 30), 0);
    field->setPlaceholderColor(nullptr);
    EXPECT_EQ(ViewPixels(field.get()).pixels().coveredIn(0, 0, 120, 30), 0);
}

TEST_F(UITextInputCellTest, LayoutClosesTheGapOfAnEmptyPictureAndEditingKeepsTheFieldWidth)
{
    const double captionX = cell->label()->frame().origin.x;
    const double imageWidth = cell->cellImage()->frame().size.width;
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->cellImage(), nullptr);
    EXPECT_EQ(cell->label()->frame().origin.x, captionX - imageWidth);

    const double width = cell->textField()->frame().size.width;
    cell->setShowsReorderControl(true);
    cell->setEditing(true, false);
    EXPECT_EQ(cell->textField()->frame().size.width, width);
    EXPECT_TRUE(cell->textField()->autoresizingMask() & UIViewAutoresizingFlexibleWidth);
}

TEST_F(UITextInputCellTest, HintShowsOverTheCellForTwoSecondsOnTheRunLoopsClock)
{
    ManualClock clock;
    PlatformClock::setCurrent(&clock);
    struct Restore {
        ~Restore() { PlatformClock::setCurrent(nullptr); }
    } restore;
    cell->setHintText(nsString("Four letters"));
    EXPECT_FALSE(cell->info()->isHidden());
    ASSERT_TRUE(UIDriver::tap(cell->info()));
    UIHintOverlayView* hint = cell->infoView();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->superview(), cell.get());
    EXPECT_EQ(hint->textView()->text()->text(), "Four letters");
    EXPECT_EQ(hint->frame(), CGRectInset(cell->info()->superview()->frame(), 3, 3));
    EXPECT_TRUE(cell->animating());
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_EQ(hint->superview(), cell.get());
    clock.advance(2);
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_EQ(hint->superview(), nullptr);
    EXPECT_FALSE(cell->animating());
}

TEST_F(UITextInputCellTest, CoordinateCellKeepsItsTextInItsDictionary)
{
    auto coordinate = makeRef<CoordinateInputCell>("coordinate");
    window->addSubview(coordinate);
    auto storage = NSMutableDictionary::dictionaryWithCapacity(1);
    coordinate->setStorage(storage);
    coordinate->setStorageKey(nsString("latitude"));
    coordinate->setDoc(plain);
    UITableViewCellKeyPath::setKeyPath(coordinate.get(), nsString("never"));
    coordinate->setInput(nsString("N 50 02.0"));
    EXPECT_TRUE(storage->objectForKey(nsString("latitude").get())->isEqual(nsString("N 50 02.0").get()));

    coordinate->textField()->setText(nsString(""));
    ASSERT_TRUE(UIDriver::tap(coordinate->textField()));
    UIDriver::type("N 51");
    UIDriver::pressReturn();
    EXPECT_TRUE(storage->objectForKey(nsString("latitude").get())->isEqual(nsString("N 51").get()));
    EXPECT_EQ(get(plain, "never"), nullptr);
    EXPECT_TRUE(coordinate->backgroundColor()->isEqual(coordinate->validInputBgColor()));
}

TEST_F(UITextInputCellTest, CellsComeFromTheTableOrTheirInterfaceFile)
{
    UITableViewCellDequeue::registerInterfaceFile("CoordinateInputHintedCell",
                                                  [] { return makeRef<CoordinateInputCell>("CoordinateInputHintedCell"); });
    auto table = makeRef<UITableView>(CGRectMake(0, 0, 320, 400), UITableViewStylePlain);
    Ref<UITableViewCell> made = UITableViewCellDequeue::dequeueCellWithIdentifier("CoordinateInputHintedCell", table.get());
    EXPECT_NE(dynamic_cast<CoordinateInputCell*>(made.get()), nullptr);
    {
        CapturingDiagnostics diagnostics;
        EXPECT_EQ(UITableViewCellDequeue::dequeueCellWithIdentifier("NoSuchFile", table.get()), nullptr);
        ASSERT_EQ(diagnostics.records().size(), 1u);
        EXPECT_EQ(diagnostics.records()[0].level, Diagnostics::Level::error);
        EXPECT_NE(diagnostics.records()[0].message.find("NoSuchFile"), std::string::npos) << "names the missing layout";
    }

    UITableViewCellKeyPath::setKeyPath(made.get(), nsString("a.b"));
    EXPECT_EQ(UITableViewCellKeyPath::keyPath(made.get())->text(), "a.b");
    UITableViewCellKeyPath::setKeyPath(made.get(), nullptr);
    EXPECT_EQ(UITableViewCellKeyPath::keyPath(made.get()), nullptr);

    auto pictured = makeRef<UITableViewCellWithCustomImageViewSize>(UITableViewCellStyleDefault, "pictured");
    pictured->imageView()->setImage(UIImage::imageWithSize(CGSizeMake(80, 20)));
    pictured->layoutIfNeeded();
    EXPECT_EQ(pictured->imageView()->bounds(), CGRectMake(0, 0, 50, 50));
}

}  // namespace
