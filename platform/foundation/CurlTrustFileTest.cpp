/*
 * Checks the order of preference among trust files, running each combination of a set path and a
 * bundled file against a temporary device's own resources folder.
 */
#include "platform/foundation/CurlTrustFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/foundation/DeviceHomeTestSupport.h"

namespace {

TEST(CurlTrustFileTest, TheFileSetWinsOverTheBundlesWhichWinsOverNone)
{
    TemporaryDevice device;
    const std::string resources = device.useOwnResources();
    const std::string bundled = resources + "/cacert.pem";
    // Never created: a set path wins without being looked for.
    const std::string set = device.root() + "/set.pem";
    struct Case {
        const char* name;
        std::string setFile;
        bool bundleHasOne;
        std::string expected;
    };
    const Case cases[] = {
        {"nothing", "", false, ""},
        {"the bundle's", "", true, bundled},
        {"the file set", set, false, set},
        {"the file set, though the bundle has one", set, true, set},
    };
    for (const Case& c : cases) {
        // Clears what an earlier case left behind.
        std::filesystem::remove(bundled);
        if (c.bundleHasOne)
            TemporaryDevice::writeFile(bundled, "certificates");
        CurlTrustFile::setPath(c.setFile);
        EXPECT_EQ(CurlTrustFile::path(), c.expected) << c.name;
    }
    // The path is shared by the whole process, so later tests must not inherit it.
    CurlTrustFile::setPath("");
}

}  // namespace
