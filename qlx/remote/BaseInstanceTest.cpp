/*
 * Exercises BaseInstance without a service URL, so that requests are answered by the instance
 * itself. Each test builds instances from JSON text through a real environment and compares
 * content as JSON text. Together they cover the built-in requests, resetting to defaults, and
 * updating dictionaries and arrays.
 */
#include <gtest/gtest.h>

#include "qlx/remote/BaseEnvironment.h"
#include "qlx/remote/BaseInstance.h"
#include "qlx/remote/RemoteTestSupport.h"

namespace {

// Members are destroyed in reverse order, so the environment is released while the pool still
// exists.
class BaseInstanceTest : public ::testing::Test {
protected:
    // Empty content text becomes a null value, which leaves the content to the schema's defaults.
    BaseRef<BaseInstance> make(const char* schema, const char* content)
    {
        auto schemaValue = json(schema);
        BaseRef<BaseObject> contentValue = *content ? json(content) : BaseRef<BaseObject>();
        return adoptRef(environment_->newInstance(schemaValue.get(), contentValue.get(), nullptr, nullptr));
    }
    // Calls handleRequest directly rather than through callMethod, so a null answer comes back to
    // the test instead of raising.
    BaseObject* request(BaseInstance* instance, const char* name, const char* arguments)
    {
        auto call = adoptRef(new BaseDictionary());
        auto list = json(arguments);
        call->setObjectForCStringKey(list.get(), "arguments");
        return instance->handleRequest(BaseString::stringWithCString(name), call.get(), nullptr);
    }

    BaseAutoreleasePool pool_;
    BaseRef<BaseEnvironment> environment_ = adoptRef(new BaseEnvironment());
};

}  // namespace

// The schema request is given the path as "a/b" and the write as "a.b". The write returns null, so
// its effect is checked by reading the content back.
TEST_F(BaseInstanceTest, AnswersItsOwnRequests)
{
    auto instance = make(R"({"type":"object","properties":{"a":{"type":"object","properties":{"b":{"type":"string"}}}}})",
                         R"({"a":{"b":"x"}})");
    EXPECT_EQ(jsonText(request(instance.get(), "getSchemaForKeyPath", R"(["a/b"])")), R"([{"type":"string"}])");
    EXPECT_EQ(request(instance.get(), "setValueForKeyPath", R"(["y","a.b"])"), nullptr);
    EXPECT_EQ(jsonText(request(instance.get(), "getContent", "[]")), R"({"a":{"b":"y"}})");
    EXPECT_EQ(request(instance.get(), "unknown", "[]"), nullptr);
    EXPECT_TRUE(instance->validate(nullptr));
}

// The given 9 wins at first; after the reset no value is passed and the default 4 takes over. The
// copy carries over neither content nor environment, and its "{}" is created when content() is
// called.
TEST_F(BaseInstanceTest, ResetContentRebuildsTheDefaults)
{
    auto instance = make(R"({"type":"object","properties":{"n":{"type":"integer","default":4}}})", R"({"n":9})");
    EXPECT_EQ(jsonText(instance->content()), R"({"n":9})");
    instance->resetContent();
    EXPECT_EQ(jsonText(instance->content()), R"({"n":4})");
    auto blank = adoptRef(instance->copy(0));
    EXPECT_EQ(jsonText(blank->content()), "{}");
    EXPECT_EQ(blank->environment(), nullptr);
}

TEST_F(BaseInstanceTest, UpdateContentMergesDictionariesAndResizesArrays)
{
    auto instance = make(R"({"type":"object"})", R"({"a":1,"b":2})");
    auto received = json(R"({"b":3,"c":4})");
    instance->updateContent(received.get());
    EXPECT_EQ(jsonText(instance->content()), jsonText(json(R"({"a":1,"b":3,"c":4})").get()));

    auto list = make(R"({"type":"array","items":{"type":"object"}})", "[]");
    auto three = json(R"([{"v":1},{"v":2},{"v":3}])");
    list->updateContent(three.get());
    // This pointer is used again after the second update, which works because updateContent
    // changes the array in place.
    auto* items = dynamic_cast<BaseArray*>(list->content());
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->count(), 3u);
    auto* second = dynamic_cast<BaseInstance*>(items->objectAtIndex(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(jsonText(second->content()), R"({"v":2})");

    auto one = json(R"([{"v":7}])");
    // Two elements are dropped from the end, and the first instance is updated from 1 to 7.
    list->updateContent(one.get());
    ASSERT_EQ(items->count(), 1u);
    EXPECT_EQ(jsonText(static_cast<BaseInstance*>(items->objectAtIndex(0))->content()), R"({"v":7})");
}
