#include "pelindor/navdocs/FileVault.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "pelindor/navdocs/DistantFileSystemOperationTransaction.h"
#include "pelindor/navdocs/DistantFileTransfertTransaction.h"
#include "pelindor/navdocs/PelinFileTransferTransaction.h"
#include "pelindor/navdocs/PelinSyncDistantObjectDelegate.h"
#include "pelindor/navdocs/PelinSyncTransaction.h"
#include "pelindor/navdocs/SyncTransactionCodes.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/distant/DistantDirectoryContentTransaction.h"
#include "qlx/files/BaseFile.h"

namespace {

namespace fs = std::filesystem;

BaseString* text(const std::string& value)
{
    return BaseString::stringWithCString(value.c_str());
}

// The code whose big-endian bytes spell the four letters.
int32_t codeOf(const char* letters)
{
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
        code = code << 8 | static_cast<uint8_t>(letters[i]);
    return static_cast<int32_t>(code);
}

BaseArray* texts(std::initializer_list<const char*> values)
{
    auto* array = new (0) BaseArray();
    for (const char* value : values)
        array->addObject(text(value));
    return array;
}

BaseDictionary* command(const char* name, BaseObject* commandId = new (0) BaseNumber(7))
{
    auto* dictionary = new (0) BaseDictionary();
    dictionary->setObjectForCStringKey(text(name), "cmd");
    if (commandId)
        dictionary->setObjectForCStringKey(commandId, "cmd_id");
    return dictionary;
}

// A vault that keeps its answers instead of sending them.
class RecordingVault : public FileVault {
public:
    struct Answer {
        std::string key;
        BaseRef<BaseObject> value, commandId;
    };
    void sendCommandResponse(BaseObject* value, BaseString* key, BaseObject* commandId, DistantObjectsCenter*) override
    {
        answers.push_back({key ? std::string(key->view()) : std::string(), BaseRef<BaseObject>::retain(value),
                           BaseRef<BaseObject>::retain(commandId)});
    }
    void contentDidChange() override { ++changes; }

    std::vector<Answer> answers;
    int changes = 0;
};

class FileVaultTest : public ::testing::Test {
protected:
    FileVaultTest()
    {
        // root: a.txt, .hidden, sub/b.txt, out -> the folder beside it.
        fs::create_directories(root_ + "/sub");
        fs::create_directories(outside_);
        std::ofstream(root_ + "/a.txt") << "a";
        std::ofstream(root_ + "/.hidden") << "h";
        std::ofstream(root_ + "/sub/b.txt") << "b";
        std::ofstream(outside_ + "/secret.txt") << "s";
        fs::create_directory_symlink(outside_, root_ + "/out");
        vault->setRootPath(text(root_));
    }
    ~FileVaultTest() override { BaseObject::release(vault); }

    // The names of the answer's listing or files.
    static std::set<std::string> names(BaseObject* answer)
    {
        std::set<std::string> found;
        for (BaseArray::ConstIterator it(dynamic_cast<BaseArray*>(answer)); it; it.next()) {
            if (auto* file = dynamic_cast<BaseFile*>(it.object()))
                found.insert(std::string(file->name()->view()));
            else if (auto* attributes = dynamic_cast<BaseDictionary*>(it.object()))
                found.insert(std::string(attributes->stringForKey(&kFileAttributeName, nullptr)->view()));
        }
        return found;
    }

    BaseAutoreleasePool pool_;
    TemporaryFolder folder_ {"pelindor-vault"};
    const std::string root_ = folder_.path() + "/root";
    const std::string outside_ = folder_.path() + "/outside";
    RecordingVault* vault = new RecordingVault();
};

TEST_F(FileVaultTest, EachCodeMakesItsTwinOnTheRootAndTheApplicationReplacesItsOwn)
{
    BaseRef<PelinSyncDistantObjectDelegate> application = adoptRef(new PelinSyncDistantObjectDelegate(true));
    struct Case {
        const char* code;
        bool (*plain)(DistantObjectTransaction*);
        bool (*own)(DistantObjectTransaction*);
    } cases[] = {
        {"dmak", [](DistantObjectTransaction* t) { return dynamic_cast<DistantFileSystemOperationTransaction*>(t) != nullptr; },
         [](DistantObjectTransaction* t) { return dynamic_cast<DistantFileSystemOperationTransaction*>(t) != nullptr; }},
        {"fmak", [](DistantObjectTransaction* t) { return dynamic_cast<DistantFileSystemOperationTransaction*>(t) != nullptr; },
         [](DistantObjectTransaction* t) { return dynamic_cast<DistantFileSystemOperationTransaction*>(t) != nullptr; }},
        {"fdlt", [](DistantObjectTransaction* t) { return dynamic_cast<DistantFileSystemOperationTransaction*>(t) != nullptr; },
         [](DistantObjectTransaction* t) { return dynamic_cast<DistantFileSystemOperationTransaction*>(t) != nullptr; }},
        {"fdld",
         [](DistantObjectTransaction* t) {
             return dynamic_cast<DistantFileTransfertTransaction*>(t) && !dynamic_cast<PelinFileTransferTransaction*>(t);
         },
         [](DistantObjectTransaction* t) { return dynamic_cast<PelinFileTransferTransaction*>(t) != nullptr; }},
        {"fuld",
         [](DistantObjectTransaction* t) {
             return dynamic_cast<DistantFileTransfertTransaction*>(t) && !dynamic_cast<PelinFileTransferTransaction*>(t);
         },
         [](DistantObjectTransaction* t) { return dynamic_cast<PelinFileTransferTransaction*>(t) != nullptr; }},
        {"flst", [](DistantObjectTransaction* t) { return dynamic_cast<DistantDirectoryContentTransaction*>(t) != nullptr; },
         [](DistantObjectTransaction* t) { return dynamic_cast<DistantDirectoryContentTransaction*>(t) != nullptr; }},
        {"syn2", [](DistantObjectTransaction* t) { return t == nullptr; },
         [](DistantObjectTransaction* t) { return dynamic_cast<PelinSyncTransaction*>(t) != nullptr; }},
        {"abcd", [](DistantObjectTransaction* t) { return t == nullptr; },
         [](DistantObjectTransaction* t) { return t == nullptr; }},
    };
    for (const Case& c : cases) {
        const int32_t code = codeOf(c.code);
        BaseRef<DistantObjectTransaction> plain = adoptRef(vault->transactionForCode(code, 41));
        BaseRef<DistantObjectTransaction> own = adoptRef(application->transactionForCode(code, 42));
        EXPECT_TRUE(c.plain(plain.get())) << c.code;
        EXPECT_TRUE(c.own(own.get())) << c.code;
        if (plain) {
            EXPECT_EQ(plain->type(), code) << c.code;
            EXPECT_EQ(plain->transactionId(), 41) << c.code;
            EXPECT_EQ(std::string(plain->rootPath()->view()), root_) << c.code;
            plain->closeStreams();
        }
        if (own) {
            EXPECT_EQ(own->transactionId(), 42) << c.code;
            own->closeStreams();
        }
    }
}

TEST_F(FileVaultTest, OnlyTransactionsThatChangeFilesTellTheirEnd)
{
    for (const char* code : {"dmak", "fmak", "fdlt", "fuld", "fdld", "flst", "syn1"}) {
        BaseRef<DistantObjectTransaction> twin =
            adoptRef(vault->transactionForCode(codeOf(code), 1));
        ASSERT_TRUE(twin) << code;
        const int before = vault->changes;
        vault->transactionDidEnd(twin.get());
        const bool changes = std::string("dmak fmak fdlt fuld").find(code) != std::string::npos;
        EXPECT_EQ(vault->changes - before, changes ? 1 : 0) << code;
        twin->closeStreams();
    }
}

TEST_F(FileVaultTest, CommandsAnswerWithinTheRootOnly)
{
    struct Case {
        const char* what;
        BaseDictionary* (*make)();
        std::string key;
        std::set<std::string> names;
    } cases[] = {
        {"the root's listing, hidden entries too",
         [] {
             BaseDictionary* c = command("get_files_list");
             c->setObjectForCStringKey(text(""), "path_object");
             return c;
         },
         "path_array", {"a.txt", ".hidden", "sub", "out"}},
        {"a sub-folder", [] {
             BaseDictionary* c = command("get_files_list");
             c->setObjectForCStringKey(text("sub"), "path_object");
             return c;
         },
         "path_array", {"b.txt"}},
        {"a listing above the root", [] {
             BaseDictionary* c = command("get_files_list");
             c->setObjectForCStringKey(text(".."), "path_object");
             return c;
         },
         "path_array", {}},
        {"a listing through a link leading out", [] {
             BaseDictionary* c = command("get_files_list");
             c->setObjectForCStringKey(text("out"), "path_object");
             return c;
         },
         "path_array", {}},
        {"files, none from outside and no folder", [] {
             BaseDictionary* c = command("get_files");
             c->setObjectForCStringKey(texts({"a.txt", "sub/b.txt", "../outside/secret.txt", "out/secret.txt", "sub",
                                              "missing.txt"}),
                                       "path_array");
             return c;
         },
         "files_array", {"a.txt", "b.txt"}},
    };
    for (const Case& c : cases) {
        vault->answers.clear();
        vault->handleCommand(c.make(), nullptr);
        ASSERT_EQ(vault->answers.size(), 1u) << c.what;
        EXPECT_EQ(vault->answers[0].key, c.key) << c.what;
        EXPECT_EQ(names(vault->answers[0].value.get()), c.names) << c.what;
        auto* id = dynamic_cast<BaseNumber*>(vault->answers[0].commandId.get());
        ASSERT_NE(id, nullptr) << c.what;
        EXPECT_EQ(id->intValue(), 7) << c.what;
    }
    EXPECT_EQ(vault->changes, 0);
}

TEST_F(FileVaultTest, SentFilesCarryTheAskedContext)
{
    BaseDictionary* c = command("get_files", text("job-1"));
    c->setObjectForCStringKey(texts({"a.txt", "sub/b.txt"}), "path_array");
    c->setObjectForCStringKey(text("Docs/New"), "fa_ctx");
    vault->handleCommand(c, nullptr);
    ASSERT_EQ(vault->answers.size(), 1u);
    auto* files = dynamic_cast<BaseArray*>(vault->answers[0].value.get());
    ASSERT_TRUE(files && files->count() == 2);
    for (BaseArray::ConstIterator it(files); it; it.next())
        EXPECT_EQ(std::string(dynamic_cast<BaseString*>(static_cast<BaseFile*>(it.object())->context())->view()),
                  "Docs/New");
    EXPECT_EQ(std::string(static_cast<BaseString*>(vault->answers[0].commandId.get())->view()), "job-1");
}

TEST_F(FileVaultTest, DeletesStayInsideTheRootAndAreAnsweredOnce)
{
    BaseDictionary* c = command("delete_files");
    c->setObjectForCStringKey(texts({"sub", "../outside/secret.txt", "out/secret.txt", "", ".", "/", "missing"}),
                              "path_array");
    vault->handleCommand(c, nullptr);
    EXPECT_FALSE(fs::exists(root_ + "/sub"));
    EXPECT_TRUE(fs::exists(outside_ + "/secret.txt"));
    EXPECT_TRUE(fs::exists(root_ + "/a.txt")) << "the root is never removed";
    ASSERT_EQ(vault->answers.size(), 1u) << "errors are not reported";
    EXPECT_EQ(vault->answers[0].key, "");
    EXPECT_EQ(vault->changes, 1);
}

TEST_F(FileVaultTest, PutFilesIsAnsweredPerFileAndOtherMessagesNotAtAll)
{
    BaseDictionary* put = command("put_files");
    put->setObjectForCStringKey(texts({"x", "y"}), "files_array");
    vault->handleCommand(put, nullptr);
    EXPECT_EQ(vault->answers.size(), 2u);
    EXPECT_EQ(vault->changes, 1);

    vault->answers.clear();
    BaseDictionary* withoutCommand = new (0) BaseDictionary();
    withoutCommand->setObjectForCStringKey(new (0) BaseNumber(3), "cmd_id");
    for (BaseObject* message : {static_cast<BaseObject*>(command("format_disk")), static_cast<BaseObject*>(withoutCommand),
                                static_cast<BaseObject*>(texts({"get_files_list"})), static_cast<BaseObject*>(nullptr)})
        vault->handleCommand(message, nullptr);
    EXPECT_TRUE(vault->answers.empty());
    EXPECT_EQ(vault->changes, 1);

    // The delegate's reply hook answers through the vault.
    vault->replyToCommand(text("v"), text("k"), 9, nullptr);
    ASSERT_EQ(vault->answers.size(), 1u);
    EXPECT_EQ(vault->answers[0].key, "k");
    EXPECT_EQ(dynamic_cast<BaseNumber*>(vault->answers[0].commandId.get())->intValue(), 9);
}

}  // namespace
