/*
 * Checks the exact text setCookie returns with a path, an expiration, both or neither required
 * argument, and that sharedStorage returns the same object twice.
 */
#include "qlx/http/HTTPCookieStorage.h"

#include <gtest/gtest.h>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/http/HTTPTestSupport.h"

namespace {

TEST(HTTPCookieStorage, SetCookieValues)
{
    // Stands before the first setCookie call because the returned strings belong to the pool.
    BaseAutoreleasePool pool;
    HTTPCookieStorage* store = HTTPCookieStorage::sharedStorage();
    EXPECT_EQ(HTTPCookieStorage::sharedStorage(), store);
    auto* name = new (0) BaseString("SESSION");
    auto* value = new (0) BaseString("0123abcd");
    EXPECT_EQ(textOf(store->setCookie(name, value, nullptr, new (0) BaseString("/"))), "SESSION=0123abcd; path=/");
    // The date is given as seconds since 1970: 784111777 is the GMT time in the expected text.
    EXPECT_EQ(textOf(store->setCookie(name, value, new (0) BaseDate(784111777.0), nullptr)),
              "SESSION=0123abcd; expires=Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(textOf(store->setCookie(name, value, new (0) BaseDate(784111777.0), new (0) BaseString("/docs"))),
              "SESSION=0123abcd; expires=Sun, 06 Nov 1994 08:49:37 GMT; path=/docs");
    EXPECT_EQ(store->setCookie(nullptr, value, nullptr, nullptr), nullptr);
    EXPECT_EQ(store->setCookie(name, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
