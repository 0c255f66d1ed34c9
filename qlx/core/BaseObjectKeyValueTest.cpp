#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/core/CoreTestSupport.h"
#include "qlx/testing/BaseStringText.h"

namespace {

std::string text(const BaseObject* object)
{
    if (!object)
        return "<null>";
    BaseString* s = object->toString(BaseFormatJSON | BaseFormatCompact);
    return std::string(s->view());
}

// Records every observer call as one line: "will key" or "did key code value".
class RecordingObserver : public CountedObject {
public:
    explicit RecordingObserver(std::vector<std::string>* log, const char* name) : log_(log), name_(name) {}

    void willChangeValueForKey(BaseString* key, BaseObject* object, BaseObject* origin) override
    {
        log_->push_back(name_ + " will " + std::string(key->view()));
        lastObject = object;
        lastOrigin = origin;
        if (onWillChange)
            onWillChange(this);
    }
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override
    {
        log_->push_back(name_ + " did " + std::string(key->view()) + " " + std::to_string(result) + " " +
                        text(value));
        lastOrigin = origin;
        if (onDidChange)
            onDidChange(this);
    }

    BaseObject* lastObject = nullptr;
    BaseObject* lastOrigin = nullptr;
    std::function<void(RecordingObserver*)> onWillChange;
    std::function<void(RecordingObserver*)> onDidChange;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

// A dictionary that shows whether its observers field was made.
class ProbeDictionary : public BaseDictionary {
public:
    bool hasObserverTable() const { return keyObservers() != nullptr; }
};

class BaseObjectKeyValueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = adoptRef(new BaseDictionary());
        auto* list = new (0) BaseArray();
        list->addObject(baseString("zero"));
        auto* inner = new (0) BaseDictionary();
        inner->setObjectForCStringKey(baseString("deep"), "b");
        list->addObject(inner);
        root->setObjectForCStringKey(list, "list");
        root->setObjectForCStringKey(baseString("text"), "s");
        root->setObjectForCStringKey(baseString("dotted"), "a.b");
        root->setObjectForCStringKey(baseString("slashed"), "a/b");
    }
    RecordingObserver* observer(const char* name)
    {
        auto* made = new (0) RecordingObserver(&log, name);
        return made;
    }

    BaseAutoreleasePool pool;
    BaseRef<BaseDictionary> root;
    std::vector<std::string> log;
};

TEST_F(BaseObjectKeyValueTest, KeyPathComponents)
{
    struct Case {
        const char* path;
        std::vector<std::string> components;
    } cases[] = {
        {"a.b", {"a", "b"}},     {"/a/b", {"a", "b"}}, {"a/b", {"a/b"}},  {"/a.b/c", {"a.b", "c"}},
        {"a", {"a"}},            {"/", {""}},          {"", {""}},        {"/a/", {"a", ""}},
        {"a..b", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        auto* components = BaseObject::keyPathComponents(baseString(c.path));
        for (BaseString* component : BaseTypedArray<BaseString>::ConstIterator(components))
            got.emplace_back(component->view());
        EXPECT_EQ(got, c.components) << c.path;
    }
    EXPECT_EQ(BaseObject::keyPathComponents(nullptr), nullptr);
}

TEST_F(BaseObjectKeyValueTest, ReadingByKeyPath)
{
    struct Case {
        const char* path;
        const char* value;  // compact JSON, "<null>" when missing
    } cases[] = {
        {"list.1.b", "\"deep\""},
        {"/list/1/b", "\"deep\""},  // "a.b" and '/a/b' name the same value
        {"/list/0", "\"zero\""},
        {"s", "\"text\""},
        {"/a.b", "\"dotted\""},  // with a leading "/", dots are part of the key
        {"a/b", "\"slashed\""},  // without one, a "/" is part of the key
        {"a.b", "<null>"},       // two components: "a" is missing
        {"list.2", "<null>"},    // beyond the end
        {"list.x.b", "<null>"},  // not an index
        {"list.-1", "<null>"},
        {"s.length", "<null>"},  // a string has no keys
        {"missing.b", "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(root->valueForKeyPath(baseString(c.path))), c.value) << c.path;

    EXPECT_EQ(root->valueForKeyPath(nullptr), nullptr);
    auto* components = BaseObject::keyPathComponents(baseString("list.1.b"));
    EXPECT_EQ(text(root->valueForKeyPathComponents(components, 1)), "<null>");  // no "1" in the root
    EXPECT_EQ(root->valueForKeyPathComponents(components, 3), root.get());     // nothing left to walk
    EXPECT_EQ(root->objectForKey(baseString("s")), root->valueForKey(baseString("s")));
}

TEST_F(BaseObjectKeyValueTest, SettingByKeyPathGivesTheResultCodes)
{
    // Applied in order to the same root; each row reads the path back after.
    struct Case {
        const char* path;
        const char* value;  // null asks for removal
        int create;
        int code;
        const char* after;  // the value at the path after the change
    } cases[] = {
        {"x", "1", 0, 1, "\"1\""},               // inserted
        {"x", "2", 0, 4, "\"2\""},               // replaced
        {"x", nullptr, 0, 2, "<null>"},          // removed
        {"x", nullptr, 0, 8, "<null>"},          // removal of a missing key
        {"/list/1/b", "new", 0, 4, "\"new\""},   // deep inside existing containers
        {"list.2", "two", 0, 1, "\"two\""},      // an array appends at its count
        {"list.5", "five", 0, -1, "<null>"},     // but not beyond it
        {"list.x", "x", 0, -1, "<null>"},        // nor at a key that is not an index
        {"list.9", nullptr, 0, 8, "<null>"},     // removing what is not there
        {"list.2", nullptr, 0, 2, "<null>"},
        {"/n/m", "v", 0, -1, "<null>"},          // missing container, no create
        {"/n/m", "v", 1, 1, "\"v\""},            // made
        {"/s/m", "v", 1, -1, "<null>"},          // through a string: no keys
        {"/list/7/m", "v", 1, -1, "<null>"},     // a container made for index 7 cannot be stored
        {"", "empty key", 0, 1, "\"empty key\""},
    };
    for (const Case& c : cases) {
        BaseObject* value = c.value ? baseString(c.value) : nullptr;
        EXPECT_EQ(root->setValueForKeyPath(value, baseString(c.path), nullptr, c.create), c.code) << c.path;
        EXPECT_EQ(text(root->valueForKeyPath(baseString(c.path))), c.after) << c.path;
    }
    EXPECT_EQ(root->setValueForKeyPath(baseString("v"), nullptr, nullptr, 1), -1);
    EXPECT_EQ(root->valueForKeyPath(baseString("list.7")), nullptr);
}

TEST_F(BaseObjectKeyValueTest, CreatedContainersFollowTheNextComponent)
{
    auto* a = observer("a");
    root->addObserver(a, baseString("a"));
    // The observers of the root hear of "a" before the value is set deep inside.
    std::string deepWhenAnnounced = "not called";
    a->onDidChange = [&](RecordingObserver*) { deepWhenAnnounced = text(root->valueForKeyPath(baseString("/a/0/b"))); };

    EXPECT_EQ(root->setValueForKeyPath(baseString("value"), baseString("/a/0/b"), nullptr, 1), 1);
    EXPECT_TRUE(BaseObject::hasClassName(root->valueForKeyPath(baseString("a")), "BaseArray"));
    EXPECT_TRUE(BaseObject::hasClassName(root->valueForKeyPath(baseString("a.0")), "BaseDictionary"));
    EXPECT_EQ(text(root->valueForKeyPath(baseString("a.0.b"))), "\"value\"");
    EXPECT_EQ(log, (std::vector<std::string> {"a will a", "a did a 1 []"}));
    EXPECT_EQ(deepWhenAnnounced, "<null>");

    // "1" is not "0": the container made is a dictionary with the key "1".
    EXPECT_EQ(root->setValueForKeyPath(baseString("value"), baseString("/c/1/b"), nullptr, 1), 1);
    EXPECT_EQ(text(root->valueForKeyPath(baseString("c"))), "{\"1\":{\"b\":\"value\"}}");
    // The containers belong to their parents and are not locked.
    auto* made = static_cast<BaseDictionary*>(root->valueForKeyPath(baseString("c")));
    EXPECT_EQ(made->retainCount(), 1);
    EXPECT_FALSE(made->isLockable());
}

TEST_F(BaseObjectKeyValueTest, ObserverHearsEveryChangeOfItsKey)
{
    auto* o = observer("o");
    root->addObserver(o, baseString("x"));

    EXPECT_EQ(root->setObservedValueForKey(baseString("1"), baseString("x"), nullptr), 1);
    EXPECT_EQ(o->lastObject, root.get());  // will-change names the object about to change
    EXPECT_EQ(o->lastOrigin, root.get());  // no origin given: the receiver
    EXPECT_EQ(root->setObservedValueForKey(baseString("2"), baseString("x"), nullptr), 4);
    EXPECT_EQ(root->setObservedValueForKey(nullptr, baseString("x"), nullptr), 2);
    EXPECT_EQ(root->setObservedValueForKey(nullptr, baseString("x"), nullptr), 8);
    EXPECT_EQ(root->setObservedValueForKey(baseString("y"), baseString("y"), nullptr), 1);  // another key
    EXPECT_EQ(log, (std::vector<std::string> {"o will x", "o did x 1 \"1\"", "o will x", "o did x 4 \"2\"",
                                              "o will x", "o did x 2 <null>", "o will x", "o did x 8 <null>"}));

    // An invalid change (-1) is announced before but not after.
    log.clear();
    auto* list = static_cast<BaseArray*>(root->valueForKey(baseString("list")));
    root->addObserver(o, baseString("/list/x"));
    EXPECT_EQ(list->setObservedValueForKey(baseString("v"), baseString("x"), nullptr), -1);
    EXPECT_EQ(log, (std::vector<std::string> {"o will x"}));
}

TEST_F(BaseObjectKeyValueTest, TheOriginIsNotToldOfItsOwnChange)
{
    auto* a = observer("a");
    auto* b = observer("b");
    root->addObserver(a, baseString("x"));
    root->addObserver(b, baseString("x"));
    EXPECT_EQ(root->setValueForKeyPath(baseString("1"), baseString("x"), a, 0), 1);
    EXPECT_EQ(log, (std::vector<std::string> {"b will x", "b did x 1 \"1\""}));
    EXPECT_EQ(b->lastOrigin, a);
}

TEST_F(BaseObjectKeyValueTest, ObserversOnAPathAndTheirRecords)
{
    auto* o = observer("o");
    root->addObserver(o, baseString("/list/1/b"));
    root->addObserver(o, baseString("list.1.b"));  // twice: two records, two calls per change
    root->addObserver(o, baseString("/missing/b"));  // the path cannot be walked: nothing
    EXPECT_EQ(o->retainCount(), 3);         // each record holds the observer

    EXPECT_EQ(root->setValueForKeyPath(baseString("v"), baseString("list.1.b"), nullptr, 0), 4);
    EXPECT_EQ(log, (std::vector<std::string> {"o will b", "o will b", "o did b 4 \"v\"", "o did b 4 \"v\""}));

    // Observers sit on the object the path leads to, not on the root.
    log.clear();
    root->setObservedValueForKey(baseString("v"), baseString("b"), nullptr);
    EXPECT_TRUE(log.empty());

    // Removed once, it hears nothing more, and is no longer held.
    root->removeObserver(o, baseString("/list/1/b"));
    EXPECT_EQ(o->retainCount(), 1);
    root->setValueForKeyPath(baseString("w"), baseString("list.1.b"), nullptr, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(BaseObjectKeyValueTest, RemovingKeepsTheOtherObserversInOrder)
{
    auto* a = observer("a");
    auto* b = observer("b");
    auto* c = observer("c");
    for (RecordingObserver* o : {a, b, a, c})
        root->addObserver(o, baseString("x"));
    root->removeObserver(a, baseString("x"));
    root->removeObserver(b, baseString("y"));  // another key: nothing
    root->setObservedValueForKey(baseString("1"), baseString("x"), nullptr);
    EXPECT_EQ(log, (std::vector<std::string> {"b will x", "c will x", "b did x 1 \"1\"", "c did x 1 \"1\""}));
}

TEST_F(BaseObjectKeyValueTest, ObserversMayRemoveThemselvesWhileBeingCalled)
{
    int before = CountedObject::live;
    auto* a = new RecordingObserver(&log, "a");  // held only by its record once added
    auto* b = observer("b");
    root->addObserver(a, baseString("x"));
    root->addObserver(b, baseString("x"));
    BaseObject::release(a);
    a->onWillChange = [this](RecordingObserver* self) { root->removeObserver(self, baseString("x")); };

    EXPECT_EQ(root->setObservedValueForKey(baseString("1"), baseString("x"), nullptr), 1);
    // a heard the announcement that was under way, then nothing more; b
    // heard everything.
    EXPECT_EQ(log, (std::vector<std::string> {"a will x", "b will x", "b did x 1 \"1\""}));
    EXPECT_EQ(CountedObject::live, before + 1);  // a is gone, b is still in the pool
}

TEST_F(BaseObjectKeyValueTest, TheObserverTableIsMadeByTheFirstObserver)
{
    int before = CountedObject::live;
    {
        auto observed = adoptRef(new ProbeDictionary());
        observed->setObservedValueForKey(baseString("1"), baseString("x"), nullptr);
        observed->removeObserver(observer("o"), baseString("x"));
        EXPECT_FALSE(observed->hasObserverTable());

        auto* o = new RecordingObserver(&log, "o");
        observed->addObserver(o, baseString("x"));
        EXPECT_TRUE(observed->hasObserverTable());
        BaseObject::release(o);
        EXPECT_EQ(CountedObject::live, before + 2);  // the pool's "o" and the registered one
    }
    // Destroying the observed object releases its observers.
    EXPECT_EQ(CountedObject::live, before + 1);
}

}  // namespace
