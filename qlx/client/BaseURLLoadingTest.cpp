/*
 * Checks that loading a URL gives the bytes of local files and HTTP resources, and null for a
 * missing one, an unhandled scheme or a null URL. A scripted server and a temporary folder supply
 * the data.
 */
#include <gtest/gtest.h>

#include <string>

#include "qlx/client/ClientTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseURL.h"
#include "qlx/io/BaseBuffer.h"

using namespace std::string_literals;

namespace {

std::string contentsOf(const std::string& url)
{
    // The text is built from the buffer's length, so zero bytes inside it survive. "(null)" marks
    // a failed load apart from an empty one.
    BaseBuffer* buffer = BaseURL::loadContentsOfString(BaseString::stringWithCString(url.c_str()));
    return buffer ? std::string(buffer->bytes(), buffer->length()) : "(null)";
}

TEST(BaseURLLoadingTest, ContentsComeFromFilesAndHttpOnly)
{
    // Declared first, so it is destroyed last, after the server has stopped.
    BaseAutoreleasePool pool;
    TemporaryDevice device;
    ScriptedHttpServer server;
    server.setResource("/chart", "bytes\0of chart"s);
    TemporaryDevice::writeFile(device.root() + "/local.txt", "local\0text"s);
    struct Case {
        std::string url;
        std::string contents;
    };
    for (const Case& c : {Case {server.url("/chart"), "bytes\0of chart"s},
                          Case {server.url("/missing"), "(null)"},
                          Case {"file://" + device.root() + "/local.txt", "local\0text"s},
                          Case {"file://" + device.root() + "/none.txt", "(null)"},
                          Case {"ftp://127.0.0.1/chart", "(null)"}})
        EXPECT_EQ(contentsOf(c.url), c.contents) << c.url;
    EXPECT_EQ(BaseURL::loadContents(nullptr), nullptr);
}

TEST(BaseURLLoadingTest, TheURLsTimeoutEndsAStalledLoad)
{
    BaseAutoreleasePool pool;
    ScriptedHttpServer server;
    server.setResource("/slow", std::string(1000, 's'));
    // Only 10 of the 1000 announced bytes arrive, so the load cannot complete by itself.
    server.holdBodiesAfter(10);
    BaseURL* url = BaseURL::urlWithString(BaseString::stringWithCString(server.url("/slow").c_str()), false);
    url->setOption(1);
    EXPECT_EQ(BaseURL::loadContents(url), nullptr);
    server.releaseBody();
}

}  // namespace
