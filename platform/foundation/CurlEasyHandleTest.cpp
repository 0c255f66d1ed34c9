/*
 * Checks which URL schemes a new handle will load and that moving passes on its ownership. The
 * scheme cases run real transfers and tell a refused protocol from a failed connection by
 * libcurl's result code, so they need no server.
 */
#include "platform/foundation/CurlEasyHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/foundation/DeviceHomeTestSupport.h"

namespace {

// libcurl takes any count other than the one it delivered as a write error, so the full size is
// returned.
size_t keep(char* bytes, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(bytes, size * count);
    return size * count;
}

TEST(CurlEasyHandleTest, OnlyHttpAndHttpsAreLoaded)
{
    TemporaryDevice device;
    const std::string file = device.root() + "/local.txt";
    // The file really exists, so a failed load cannot be put down to a missing file.
    TemporaryDevice::writeFile(file, "local secret");
    struct Case {
        std::string url;
        CURLcode code;
    };
    const Case cases[] = {
        {"file://" + file, CURLE_UNSUPPORTED_PROTOCOL},
        {"FILE://" + file, CURLE_UNSUPPORTED_PROTOCOL},
        {"ftp://127.0.0.1:1/x", CURLE_UNSUPPORTED_PROTOCOL},
        {"dict://127.0.0.1:1/x", CURLE_UNSUPPORTED_PROTOCOL},
        {"gopher://127.0.0.1:1/x", CURLE_UNSUPPORTED_PROTOCOL},
        // Port 1 on loopback listens to nothing: the scheme was let through.
        {"http://127.0.0.1:1/x", CURLE_COULDNT_CONNECT},
        {"https://127.0.0.1:1/x", CURLE_COULDNT_CONNECT},
    };
    for (const Case& c : cases) {
        // A new handle for each case, carrying just the options its constructor sets.
        CurlEasyHandle easy;
        ASSERT_NE(easy.get(), nullptr);
        std::string body;
        curl_easy_setopt(easy.get(), CURLOPT_URL, c.url.c_str());
        curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &keep);
        curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
        EXPECT_EQ(curl_easy_perform(easy.get()), c.code) << c.url;
        EXPECT_EQ(body, "") << c.url;
    }
}

TEST(CurlEasyHandleTest, AMovedHandleHasOneOwner)
{
    CurlEasyHandle first;
    CURL* handle = first.get();
    ASSERT_NE(handle, nullptr);
    first.addHeader("X-One: 1");

    CurlEasyHandle second(std::move(first));
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second.get(), handle);

    CurlEasyHandle third;
    third = std::move(second);  // the handle third made goes
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_EQ(third.get(), handle);
    // The header list moved along with the handle, so this extends the list holding "X-One".
    third.addHeader("X-Two: 2");
}

}  // namespace
