/*
 * Checks what BaseSchemaUnarchiver builds from a schema and an optional given value, mostly by
 * comparing JSON text. The fixture takes the unarchiver of a real BaseEnvironment, since
 * references between schemas are looked up there. A table of schema, value and expected text
 * covers defaults, limits and type mismatches. Separate tests cover independence from the given
 * value, the end of a self-referring schema, and the notifications sent while a dictionary is
 * filled.
 */
#include <gtest/gtest.h>

#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/remote/BaseEnvironment.h"
#include "qlx/remote/BaseSchemaUnarchiver.h"
#include "qlx/remote/RemoteTestSupport.h"

namespace {

class BaseSchemaUnarchiverTest : public ::testing::Test {
protected:
    // The compact JSON text of the value built from the schema and value
    // texts ("" for none).
    std::string built(const char* schema, const char* value)
    {
        // An empty text becomes a null pointer, not an empty JSON value, so a case can leave out
        // the schema, the value or both.
        BaseRef<BaseObject> schemaValue = *schema ? json(schema) : BaseRef<BaseObject>();
        BaseRef<BaseObject> valueValue = *value ? json(value) : BaseRef<BaseObject>();
        auto result = adoptRef(unarchiver_->unarchiveObject(schemaValue.get(), valueValue.get()));
        return jsonText(result.get());
    }

    // Members are destroyed in reverse order, so the pool outlives the environment. The unarchiver
    // is borrowed from the environment, which must therefore be declared before it.
    BaseAutoreleasePool pool_;
    BaseRef<BaseEnvironment> environment_ = adoptRef(new BaseEnvironment());
    BaseSchemaUnarchiver* unarchiver_ = environment_->unarchiver();
};

}  // namespace

TEST_F(BaseSchemaUnarchiverTest, BuildsValuesFromDefaultsAndGivenValues)
{
    // The limits shape the value when none is given: "minimum" 5 gives 5, "maximum" -2.5 gives
    // -2.5, and "minLength" 3 gives three spaces. A given 2.7 becomes the integer 2, while "yes"
    // for a boolean falls back to false.
    const struct {
        const char* schema;
        const char* value;
        const char* expected;
    } cases[] = {
        {"", "", "null"},
        {"", R"({"a":[1]})", R"({"a":[1]})"},
        {R"({"type":"integer","minimum":5})", "", "5"},
        {R"({"type":"integer"})", "2.7", "2"},
        {R"({"type":"number"})", "", "0"},
        {R"({"type":"number","maximum":-2.5})", "", "-2.5"},
        {R"({"type":"boolean","default":true})", "", "true"},
        {R"({"type":"boolean"})", R"("yes")", "false"},
        {R"({"type":"array","minItems":2,"items":{"type":"string","default":"x"}})", "", R"(["x","x"])"},
        {R"({"type":"array","minItems":2,"items":{"type":"string","default":"x"}})", R"(["a","b","c"])", R"(["a","b","c"])"},
        {R"({"type":"object","properties":{"a":{"default":3}},"required":["b"]})", "", R"({"a":3,"b":null})"},
        {R"({"type":"object","properties":{"a":{"default":3}},"required":["b"]})", R"({"b":"z"})", R"({"a":3,"b":"z"})"},
        {R"({"type":"object","default":{"a":1,"b":2}})", R"({"b":5})", R"({"a":1,"b":5})"},
        {R"({"type":["string","null"]})", "", R"("")"},
        {R"({"default":[1,2]})", "", "[1,2]"},
        {R"({"extends":{"type":"object"}})", "", "{}"},
        {R"({"type":"any"})", "7", "7"},
        {R"({"type":"any"})", "", "null"},
        {R"({"items":[{"type":"string"}],"additionalItems":false})", R"(["a",5])", R"(["a",5])"},
        {R"({"class":"Nobody","type":"string","default":"d"})", "", R"("d")"},
        {R"({"type":"string","minLength":3})", "", R"("   ")"},
    };
    for (const auto& c : cases) {
        // An expected object is parsed and written again, so its entries come out in the
        // dictionary's own order and not in the order typed here. Other texts are compared as they
        // stand.
        auto expected = *c.expected == '{' ? jsonText(json(c.expected).get()) : std::string(c.expected);
        EXPECT_EQ(built(c.schema, c.value), expected) << c.schema << " with " << c.value;
    }
}

TEST_F(BaseSchemaUnarchiverTest, ResultsAreCopiesOfTheGivenValue)
{
    auto value = json(R"({"list":[1]})");
    auto result = adoptRef(unarchiver_->unarchiveObject(nullptr, value.get()));
    EXPECT_NE(result.get(), value.get());
    // A write through the result must not show in the given value, which a shared dictionary would
    // let happen.
    static_cast<BaseDictionary*>(result.get())->setIntForCStringKey(2, "list", 1);
    EXPECT_EQ(jsonText(value.get()), R"({"list":[1]})");
}

TEST_F(BaseSchemaUnarchiverTest, ASchemaThatNeedsItselfStopsAtTheDepthLimit)
{
    // Every object requires a child object of the same schema.
    auto schema = json(R"({"type":"object","properties":{"child":{"$ref":"#"}}})");
    // The schema is registered under a URL before the build, so that its "#" reference has a
    // document to refer to.
    environment_->registerSchemaIds(static_cast<BaseDictionary*>(schema.get()),
                                    BaseString::stringWithFormat("https://%s/tree", BaseEnvironment::kDefaultServicesHost));
    auto result = adoptRef(unarchiver_->unarchiveObject(schema.get(), nullptr));
    int depth = 0;
    BaseObject* node = result.get();
    // Walks down the "child" entries and counts the dictionaries; the cast fails at the first node
    // that is something else, which ends the loop.
    while (auto* object = dynamic_cast<BaseDictionary*>(node)) {
        node = object->objectForCStringKey("child");
        ++depth;
    }
    EXPECT_EQ(node, BaseNull::null());
    // More than one level proves that the reference was followed at least once, so the limit is
    // not met by an empty build.
    EXPECT_GT(depth, 1);
    EXPECT_LE(depth, BaseSchemaUnarchiver::kMaxDepth);
}

TEST_F(BaseSchemaUnarchiverTest, FillObjectNotifiesObserversOfEachEntry)
{
    class Counter : public BaseObject {
    public:
        void didChangeValueForKey(BaseString*, BaseObject*, int, BaseObject*) override { ++changes; }
        int changes = 0;
    };
    auto target = adoptRef(new BaseDictionary());
    auto counter = adoptRef(new Counter());
    // The counter watches "a" alone, so filling both "a" and "b" must leave it at 1.
    target->addObserver(counter.get(), BaseString::fromLiteral("a"));
    auto schema = json(R"({"properties":{"a":{"default":1},"b":{"default":2}}})");
    unarchiver_->fillObject(target.get(), schema.get(), nullptr);
    EXPECT_EQ(counter->changes, 1);
    EXPECT_EQ(jsonText(target.get()), jsonText(json(R"({"a":1,"b":2})").get()));
    // The counter is declared after the target and its reference goes first, so it is taken off
    // the target before either is released.
    target->removeObserver(counter.get(), BaseString::fromLiteral("a"));
}
