#include "pelindor/navdocs/StoragePathCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "pelindor/navdocs/SyncStorageTestSupport.h"
#include "qlx/testing/BaseStringText.h"

namespace {

std::optional<std::string> text(BaseString* value)
{
    return value ? std::optional<std::string>(std::string(value->view())) : std::nullopt;
}

TEST(StoragePathCodecTest, CodesAndDecodesTheDataFolders)
{
    BaseAutoreleasePool pool;
    SyncStorageTree tree;
    const std::string routes = tree.folder(7);
    struct Case {
        std::string path;
        bool decodes;
        std::string decoded;
    } decodings[] = {
        {"/7/a.nav", true, routes + "/a.nav"},
        {"/0/x", true, tree.folder(0) + "/x"},
        {"/abc/x", true, tree.folder(0) + "/x"},
        {"/12/x", false, "/12/x"},
        {"/-1/x", false, "/-1/x"},
        {"/99999999999999999999/x", false, "/99999999999999999999/x"},
        {"7/a", false, "7/a"},
        {"/7", false, "/7"},
        {"", false, ""},
    };
    for (const Case& c : decodings) {
        BaseString* path = new (0) BaseString(c.path.c_str());
        EXPECT_EQ(StoragePathCodec::decodeStoragePath(path), c.decodes) << c.path;
        EXPECT_EQ(std::string(path->view()), c.decoded) << c.path;
    }

    BaseString* coded = new (0) BaseString((routes + "/Sub/a.nav").c_str());
    EXPECT_TRUE(StoragePathCodec::encodeStoragePath(coded));
    EXPECT_EQ(std::string(coded->view()), "/7/Sub/a.nav");
    EXPECT_TRUE(StoragePathCodec::decodeStoragePath(coded));
    EXPECT_EQ(std::string(coded->view()), routes + "/Sub/a.nav");
    BaseString* outside = new (0) BaseString("/etc/passwd");
    EXPECT_FALSE(StoragePathCodec::encodeStoragePath(outside));
    EXPECT_EQ(std::string(outside->view()), "/etc/passwd");
}

// Whatever a peer sends, the answer lies inside one of the data folders.
TEST(StoragePathCodecTest, PeerPathsNeverLeaveTheDataFolders)
{
    BaseAutoreleasePool pool;
    SyncStorageTree tree;
    TemporaryFolder elsewhere("pelindor-sync-elsewhere");
    const std::string routes = tree.folder(7);
    std::filesystem::create_directory_symlink(elsewhere.path(), routes + "/out");
    std::filesystem::create_directories(routes + "/Sub");
    std::filesystem::create_directory_symlink(routes + "/Sub", routes + "/in");
    const struct {
        std::string path;
        std::optional<std::string> resolved;
    } cases[] = {
        {"/7/a.nav", routes + "/a.nav"},
        {"/7/Sub//./b.nav", routes + "/Sub/b.nav"},
        {"/7/", routes},
        {"/7", routes},
        {"/77", std::nullopt},
        {routes + "/a.nav", routes + "/a.nav"},
        {"/7/in/b.nav", routes + "/in/b.nav"},
        {"/7/../..", std::nullopt},
        {"/7/Sub/../../kind8/x", std::nullopt},
        {"/7/out/secret", std::nullopt},
        {"/7/out", std::nullopt},
        {"/12/x", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {tree.root() + "/Documents/other", std::nullopt},
        {routes + "x/a.nav", std::nullopt},
        {"a.nav", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(StoragePathCodec::resolvePeerPath(baseString(c.path.c_str()))), c.resolved) << c.path;

    EXPECT_EQ(text(StoragePathCodec::resolveInFolder(baseString(routes.c_str()), baseString("Sub/b.nav"))),
              routes + "/Sub/b.nav");
    EXPECT_EQ(text(StoragePathCodec::resolveInFolder(baseString(routes.c_str()), baseString("/Sub/b.nav"))),
              routes + "/Sub/b.nav");
    for (const char* refused : {"../kind8/a", "out/secret", "Sub/../../x"})
        EXPECT_FALSE(StoragePathCodec::resolveInFolder(baseString(routes.c_str()), baseString(refused))) << refused;
}

}  // namespace
