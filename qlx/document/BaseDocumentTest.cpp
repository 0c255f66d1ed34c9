/*
 * Exercises the document through its key filter, a save and load round trip, and the ways both
 * transfers can fail. The fixture hands out documents that log their hooks, so a test can read
 * from the log how far a save or load got. Files are written under the fixture's folder, and one
 * document's saved file is read back by a second one, so nothing can pass merely because it was
 * still in memory.
 */
#include "qlx/document/BaseDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/FilesTestSupport.h"

namespace {

// Records its hooks in order.
class RecordingDocument : public BaseDocument {
public:
    void willSave() override { hooks.push_back("willSave"); }
    void didSave() override { hooks.push_back("didSave"); }
    void willLoad() override { hooks.push_back("willLoad"); }
    void didLoad() override { hooks.push_back("didLoad"); }

    std::vector<std::string> hooks;
};

// Records the key-observer calls it gets.
class KeyWatcher : public BaseObject {
public:
    void willChangeValueForKey(BaseString* key, BaseObject*, BaseObject*) override
    {
        calls.push_back("will " + std::string(key->cString()));
    }
    void didChangeValueForKey(BaseString* key, BaseObject*, int result, BaseObject*) override
    {
        calls.push_back("did " + std::string(key->cString()) + " " + std::to_string(result));
    }

    std::vector<std::string> calls;
};

class BaseDocumentTest : public ::testing::Test {
protected:
    BaseRef<RecordingDocument> document(const std::string& name)
    {
        BaseRef<RecordingDocument> made = adoptRef(new RecordingDocument());
        // An empty name leaves the path null, which the tests without a file rely on.
        if (!name.empty())
            made->setPath(baseString(folder.file(name.c_str())));
        return made;
    }

    // Declared before the folder, so it is destroyed last, after the references local to the test
    // body have gone.
    BaseAutoreleasePool pool;
    TemporaryFolder folder;
};

TEST_F(BaseDocumentTest, AcceptsOnlyTheKeysOfItsValidator)
{
    BaseRef<RecordingDocument> doc = document("");
    BaseArray* keys = new (0) BaseArray();
    keys->addObject(baseString("a"));
    doc->setKeyValidator(keys);

    EXPECT_EQ(doc->setValueForKey(baseString("x"), baseString("b")), -1);
    EXPECT_FALSE(doc->isDirty());
    // The key is a listed one here, so only the null value can cause the refusal.
    EXPECT_EQ(doc->setValueForKey(nullptr, baseString("a")), -1);
    EXPECT_EQ(doc->setValueForKey(baseString("x"), nullptr), -1);
    EXPECT_FALSE(doc->isDirty());

    BaseRef<KeyWatcher> watcher = adoptRef(new KeyWatcher());
    doc->content()->addObserver(watcher.get(), baseString("a"));
    // The first set inserts and gives 1, the second finds the key present and gives 4; the watcher
    // must be told the same numbers.
    EXPECT_EQ(doc->setValueForKey(baseString("1"), baseString("a")), 1);
    EXPECT_EQ(doc->setValueForKey(baseString("2"), baseString("a")), 4);
    EXPECT_TRUE(doc->isDirty());
    EXPECT_EQ(watcher->calls, (std::vector<std::string> {"will a", "did a 1", "will a", "did a 4"}));
    // The watcher is declared after the document and is released before it, so it is taken off the
    // content while both still exist.
    doc->content()->removeObserver(watcher.get(), baseString("a"));

    // Writing straight to the content bypasses the validator. The entry for "b" is therefore
    // present, and the null below shows that reads are filtered too.
    doc->content()->setObjectForKey(baseString("hidden"), baseString("b"));
    EXPECT_EQ(doc->valueForKey(baseString("b")), nullptr);
    EXPECT_STREQ(static_cast<BaseString*>(doc->valueForKey(baseString("a")))->cString(), "2");
}

TEST_F(BaseDocumentTest, SavesJsonAndLoadsItBackCallingItsHooks)
{
    BaseRef<RecordingDocument> doc = document("route.json");
    doc->setValueForKey(baseString("EDDH"), baseString("from"));
    doc->setValueForKey(new (0) BaseNumber(3), baseString("legs"));
    ASSERT_TRUE(doc->save());
    EXPECT_FALSE(doc->isDirty());
    EXPECT_EQ(doc->hooks, (std::vector<std::string> {"willSave", "didSave"}));
    // An opening brace as the first character shows that save chose the JSON form.
    EXPECT_EQ(readFile(folder.file("route.json")).front(), '{');

    BaseRef<RecordingDocument> loaded = document("route.json");
    // loadContent only adds entries, so this one would survive and break the equality below if
    // load did not empty the content first. It also makes the document dirty, so the clean flag
    // afterwards is load's doing.
    loaded->setValueForKey(baseString("stale"), baseString("gone"));
    ASSERT_TRUE(loaded->load());
    EXPECT_FALSE(loaded->isDirty());
    EXPECT_EQ(loaded->hooks, (std::vector<std::string> {"willLoad", "didLoad"}));
    EXPECT_TRUE(BaseObject::areEqual(loaded->content(), doc->content()));
}

TEST_F(BaseDocumentTest, SavingWithoutAPathOrPlaceFails)
{
    BaseRef<RecordingDocument> doc = document("");
    doc->setValueForKey(baseString("v"), baseString("k"));
    EXPECT_FALSE(doc->save());
    // willSave runs before the path is tested, so it is logged even though nothing is written;
    // didSave is not.
    EXPECT_EQ(doc->hooks, (std::vector<std::string> {"willSave"}));

    // A directory already holds the target name, so this save has a path but fails in the writing
    // step.
    std::filesystem::create_directories(folder.file("taken"));
    BaseRef<RecordingDocument> blocked = document("taken");
    blocked->setValueForKey(baseString("v"), baseString("k"));
    EXPECT_FALSE(blocked->save());
    EXPECT_TRUE(blocked->isDirty());
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("taken")));
}

TEST_F(BaseDocumentTest, LoadsAnyTextFormOfADictionaryAndNothingElse)
{
    const struct {
        const char* label;
        std::string content;
        bool loads;
    } cases[] = {
        {"JSON", "{\"name\": \"EDDH\"}", true},
        {"XML property list",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>name</key>"
         "<string>EDDH</string></dict></plist>",
         true},
        {"an array", "[\"EDDH\"]", false},
        {"broken JSON", "{\"name\": ", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(folder.file("doc"), c.content);
        BaseRef<RecordingDocument> doc = document("doc");
        // Gives each case an old entry to lose and a dirty flag to clear or keep.
        doc->setValueForKey(baseString("before"), baseString("old"));
        EXPECT_EQ(doc->load(), c.loads);
        EXPECT_EQ(doc->valueForKey(baseString("old")), nullptr);
        // A loaded case holds just "name"; a failed one holds nothing, because the content was
        // emptied before the file was read.
        EXPECT_EQ(doc->content()->count(), c.loads ? 1u : 0u);
        // Only a successful load clears the flag, so after a failed one it is still set from the
        // entry above.
        EXPECT_EQ(doc->isDirty(), !c.loads);
        EXPECT_EQ(doc->hooks.back(), c.loads ? "didLoad" : "willLoad");
    }
    BaseRef<RecordingDocument> missing = document("missing");
    EXPECT_FALSE(missing->load());
    // Without a path, load stops before loadContent, whereas the missing file above fails inside
    // it.
    EXPECT_FALSE(document("")->load());
}

}  // namespace
