/*
 * Runs schemas and values written as JSON text through the environment's validator and compares
 * the verdict, and where entries matter their descriptions and paths, with what is expected. Most
 * of the validation cases go through check(), which parses both texts, validates into a fresh
 * Report and hands that back, so the test can read the entries with descriptions(), entryAt() and
 * dataText(). The remaining tests call the validator directly for method calls, path resolution,
 * schema lookup along a path, subschema search and reference following.
 */
#include <gtest/gtest.h>

#include "qlx/core/BaseNumber.h"
#include "qlx/remote/BaseEnvironment.h"
#include "qlx/remote/BaseUndefined.h"
#include "qlx/remote/BaseValidator.h"
#include "qlx/remote/RemoteTestSupport.h"

namespace {

// One expected report entry. Paths are slash-separated steps from the root, written without JSON
// quotes; an empty path is the root itself.
struct EntryExpectation {
    const char* description;
    const char* contentPath;
    const char* schemaPath;
};

// The members are built in order and destroyed in reverse, so the pool is in place before the
// environment is created and still there while it is released. Keep pool_ first.
class BaseValidatorTest : public ::testing::Test {
protected:
    BaseValidator* validator() { return environment_->validator(); }

    // Validates and returns the report.
    BaseRef<Report> check(const char* schema, const char* value, bool expectedValid)
    {
        auto report = adoptRef(new Report());
        auto schemaValue = json(schema);
        auto valueValue = json(value);
        // A wrong verdict is recorded but does not end the test, so the caller still gets the
        // report and can compare its entries.
        EXPECT_EQ(validator()->validate(valueValue.get(), schemaValue.get(), report.get()), expectedValid)
            << schema << " with " << value;
        return report;
    }

    static std::string dataText(ReportMessage* entry, const char* key)
    {
        return jsonText(BaseDictionary::objectForCStringKey(dynamic_cast<BaseDictionary*>(entry->data()), key));
    }

    BaseAutoreleasePool pool_;
    BaseRef<BaseEnvironment> environment_ = adoptRef(new BaseEnvironment());
};

}  // namespace

TEST_F(BaseValidatorTest, EntriesSayWhatFailedAndWhere)
{
    // Every case must be refused, but not every refusal leaves an entry: divisibleBy 0 and an enum
    // that is not an array fail with an empty log. For [5] against a list of item schemas, the
    // content path 0 names the element and items/0/type the rule it broke. A surplus array item is
    // reported at the array, a surplus property at the property itself, and each missing required
    // property adds its own entry.
    const struct {
        const char* schema;
        const char* value;
        std::vector<EntryExpectation> entries;
    } cases[] = {
        {R"({"type":"integer"})", "true", {{"Instance is not a required type, found:boolean required:\"integer\"", "", "type"}}},
        {R"({"type":["string",{"type":"number","maximum":3}]})", "4",
         {{"Instance is not a required type, found:number required:[\"string\",{\"type\":\"number\",\"maximum\":3}]", "",
           "type"}}},
        {R"({"divisibleBy":0})", "4", {}},
        {R"({"enum":"a"})", R"("a")", {}},
        {R"({"uniqueItems":true})", "[1,2,1]", {{"Array can only contain unique items", "", "uniqueItems"}}},
        {R"({"items":[{"type":"string"}]})", "[5]",
         {{"Instance is not a required type, found:number required:\"string\"", "0", "items/0/type"}}},
        {R"({"items":[{"type":"string"}],"additionalItems":false})", R"(["a",5])",
         {{"Additional items are not allowed", "", "additionalItems"}}},
        {R"({"properties":{"a":{"type":"string"}},"additionalProperties":false})", R"({"a":1,"b":2})",
         {{"Instance is not a required type, found:number required:\"string\"", "a", "properties/a/type"},
          {"Additional properties are not allowed", "b", "additionalProperties"}}},
        {R"({"required":["a","b"]})", "{}", {{"Property is required", "", "required"}, {"Property is required", "", "required"}}},
        {R"({"extends":[{"minimum":1},{"maximum":5}]})", "6",
         {{"Number is greater than the required maximum value", "", "extends/1/maximum"}}},
        {R"({"properties":{"list":{"items":{"minLength":2}}}})", R"({"list":["ab","c"]})",
         {{"String is shorter than the required minimum length", "list/1", "properties/list/items/minLength"}}},
    };
    for (const auto& c : cases) {
        auto report = check(c.schema, c.value, false);
        const std::vector<std::string> got = descriptions(report.get());
        // Has to be fatal: the loop below indexes got by the expected count and dereferences
        // entryAt(), which is null past the end.
        ASSERT_EQ(got.size(), c.entries.size()) << c.schema;
        for (uint32_t i = 0; i < c.entries.size(); ++i) {
            ReportMessage* entry = entryAt(report.get(), i);
            EXPECT_EQ(got[i], c.entries[i].description) << c.schema;
            EXPECT_EQ(std::string(entry->emitter()->view()), "validator");
            // The quotes are added because dataText() returns JSON text; an empty path therefore
            // compares with a pair of quotes.
            EXPECT_EQ(dataText(entry, "contentPath"), std::string("\"") + c.entries[i].contentPath + "\"") << c.schema;
            EXPECT_EQ(dataText(entry, "schemaPath"), std::string("\"") + c.entries[i].schemaPath + "\"") << c.schema;
        }
    }
}

// The value sits exactly on the bound: 3 against maximum 3 fails only when exclusiveMaximum is
// set, and the last check shows that it passes otherwise.
TEST_F(BaseValidatorTest, ExclusiveMaximumEntryCarriesTheNumbers)
{
    auto report = check(R"({"maximum":3,"exclusiveMaximum":true})", "3", false);
    ASSERT_EQ(descriptions(report.get()).size(), 1u);
    // The expected text is parsed and written again, so both sides come from the same writer and
    // spacing in the literal does not matter.
    EXPECT_EQ(dataText(entryAt(report.get(), 0), "data"), jsonText(json(R"({"number":3,"max":3})").get()));
    check(R"({"maximum":3})", "3", true);
}

// A null value passes even a schema with type and minLength, since there is nothing to test them
// on. A $ref that is a number is refused all the same. Both calls pass a null report, so the
// verdict must not depend on having one.
TEST_F(BaseValidatorTest, AbsentValuePassesUnlessTheReferenceIsNotText)
{
    auto schema = json(R"({"type":"string","minLength":3})");
    EXPECT_TRUE(validator()->validate(nullptr, schema.get(), nullptr));
    auto badRef = json(R"({"$ref":5})");
    EXPECT_FALSE(validator()->validate(nullptr, badRef.get(), nullptr));
}

TEST_F(BaseValidatorTest, MethodCallsAreCheckedAgainstTheirParameters)
{
    auto schema = json(R"({"methods":{"login":{"parameters":[{"type":"string"},{"type":"string"}],"returns":{}}}})");
    auto name = adoptRef(new BaseString("login"));
    // Arguments are matched to parameters by position, and a differing count is no error: three or
    // one for two parameters both pass. A 5 in second place fails its string schema, which leaves
    // two entries in this order: the type failure, then the one for the call as a whole.
    const struct {
        const char* method;
        const char* arguments;
        bool valid;
        std::vector<std::string> entries;
    } cases[] = {
        {"login", R"(["u","p","extra"])", true, {}},
        {"login", R"(["u"])", true, {}},
        {"login", R"(["u",5])", false,
         {"Instance is not a required type, found:number required:\"string\"", "Wrong providen arguments"}},
        {"logout", "[]", false, {"Undefined method name"}},
    };
    for (const auto& c : cases) {
        auto report = adoptRef(new Report());
        auto arguments = json(c.arguments);
        auto method = adoptRef(new BaseString(c.method));
        // The cast is unchecked, so each arguments text in the table must be a JSON array.
        EXPECT_EQ(validator()->validateMethodCall(method.get(), static_cast<BaseArray*>(arguments.get()), schema.get(),
                                                  report.get()),
                  c.valid)
            << c.method << c.arguments;
        EXPECT_EQ(descriptions(report.get()), c.entries) << c.method << c.arguments;
    }
    // A fresh report, so the comparison sees this call's entry alone. Without methods in the
    // schema the call is refused, with null arguments too.
    auto report = adoptRef(new Report());
    auto noMethods = json("{}");
    EXPECT_FALSE(validator()->validateMethodCall(name.get(), nullptr, noMethods.get(), report.get()));
    EXPECT_EQ(descriptions(report.get()), std::vector<std::string>({"The schema does not defines any method"}));
}

TEST_F(BaseValidatorTest, ResolvePathWalksDictionariesAndArrays)
{
    auto value = json(R"({"a":{"b":[10,{"c":"x"}]}})");
    // For a/b/1/c the walk takes key a, key b, index 1 and key c, ending at "x". An empty path
    // gives the starting value, and a step into something that is neither dictionary nor array
    // stays where it is: a/b/0/deeper still gives 10.
    const struct {
        const char* path;
        std::string expected;
    } cases[] = {{"a/b/0", "10"}, {"a/b/1/c", "\"x\""}, {"", jsonText(value.get())}, {"a/b/0/deeper", "10"}};
    for (const auto& c : cases) {
        auto path = adoptRef(new BaseString(c.path));
        EXPECT_EQ(jsonText(BaseValidator::resolvePath(path.get(), value.get())), c.expected) << c.path;
    }
    auto missing = adoptRef(new BaseString("a/z"));
    // Two kinds of nothing are told apart: a key that is not found gives the shared undefined
    // value, compared by pointer, while a null path gives null.
    EXPECT_EQ(BaseValidator::resolvePath(missing.get(), value.get()), BaseUndefined::undefined());
    EXPECT_EQ(BaseValidator::resolvePath(nullptr, value.get()), nullptr);
}

// The step list goes through properties, 0 through items and name through properties again,
// leaving one schema. A leading slash makes no difference to the lookup.
TEST_F(BaseValidatorTest, SchemasAlongPathFollowPropertiesItemsAndExtends)
{
    auto schema = json(R"({"properties":{"list":{"items":{"properties":{"name":{"type":"string"}}}}},
                          "extends":{"properties":{"list":{"maxItems":4}}}})");
    auto content = json(R"({"list":[{"name":"a"}]})");
    auto path = adoptRef(new BaseString("/list/0/name"));
    // The returned array belongs to the caller; adoptRef takes over that reference.
    auto found = adoptRef(validator()->schemasAlongPath(path.get(), schema.get(), content.get()));
    EXPECT_EQ(jsonText(found.get()), R"([{"type":"string"}])");
    auto listPath = adoptRef(new BaseString("list"));
    auto lists = adoptRef(validator()->schemasAlongPath(listPath.get(), schema.get(), content.get()));
    // Both branches describe list: the one under properties with its items and the one under
    // extends with maxItems.
    EXPECT_EQ(lists->count(), 2u);
}

// Three nodes are found: root, inner and item. The id directly under properties is the name of a
// property, not a key of a schema, and what stands inside enum is data, so neither counts.
TEST_F(BaseValidatorTest, FindSubschemasSkipsEnumsAndPropertyNames)
{
    auto schema = json(R"({"id":"root","properties":{"id":{"type":"string"},"b":{"id":"inner"}},
                          "enum":[{"id":"no"}],"items":[{"id":"item"}]})");
    auto found = adoptRef(new BaseArray());
    BaseValidator::findSubschemasWithKey(found.get(), "id", schema.get());
    std::vector<std::string> ids;
    for (BaseObject* node : BaseArray::Iterator(found.get()))
        ids.push_back(jsonText(static_cast<BaseDictionary*>(node)->objectForCStringKey("id")));
    // Sorted because the order in which the nodes are found is not part of what is tested.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, std::vector<std::string>({"\"inner\"", "\"item\"", "\"root\""}));
}

TEST_F(BaseValidatorTest, SelfReferenceIsBoundedNotEndless)
{
    // A schema that is nothing but a reference to itself.
    auto schema = json(R"({"$ref":"#"})");
    environment_->registerSchemaIds(static_cast<BaseDictionary*>(schema.get()),
                                    BaseString::stringWithFormat("https://%s/loop", BaseEnvironment::kDefaultServicesHost));
    auto report = adoptRef(new Report());
    auto value = json("1");
    // Following the reference leads back to the same schema each time, so a depth limit has to end
    // it: the value is refused with a single entry instead of recursing until the stack runs out.
    EXPECT_FALSE(validator()->validate(value.get(), schema.get(), report.get()));
    EXPECT_EQ(descriptions(report.get()), std::vector<std::string>({"Schema nesting is too deep"}));
    // Compared by pointer: following a reference that leads to itself ends at the very same schema
    // object.
    EXPECT_EQ(validator()->followRefs(schema.get()), schema.get());
}
