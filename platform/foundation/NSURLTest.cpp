/*
 * Checks URL parsing through a table of texts with their expected parts, then a list of texts that
 * must be refused, and finally that a URL made from a path equals one parsed from the matching
 * text.
 */
#include "platform/foundation/NSURL.h"

#include <gtest/gtest.h>

namespace {

Ref<NSURL> url(const char* text)
{
    return NSURL::URLWithString(NSString::stringWithUTF8String(text).get());
}

TEST(NSURLTest, TextsSplitIntoSchemeHostPathAndQuery)
{
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        const char* path;
        const char* query;
        bool file;
    };
    // The rows cover an escaped space, a dropped port, a scheme in capitals, a fragment after a
    // query, a host without a path, a user name before a bracketed address, a URL without an
    // authority, and malformed escapes that stay as written.
    const Case cases[] = {
        {"file:///tmp/My%20Route.gpx", "file", "", "/tmp/My Route.gpx", "", true},
        {"pelinpro://example.org:8443/docs/a.pld", "pelinpro", "example.org", "/docs/a.pld", "", false},
        {"PelinPro://h/x.PDF?v=1#top", "pelinpro", "h", "/x.PDF", "v=1", false},
        {"pelinpro://importdata?QUJD", "pelinpro", "importdata", "", "QUJD", false},
        {"stavrelo://restoreState?a_b-c=", "stavrelo", "restoreState", "", "a_b-c=", false},
        {"https://user@[::1]:99/p", "https", "[::1]", "/p", "", false},
        {"mailto:someone", "mailto", "", "someone", "", false},
        {"x://h/%zz%4", "x", "h", "/%zz%4", "", false},
    };
    for (const Case& c : cases) {
        Ref<NSURL> parsed = url(c.text);
        // Stops the test on nil, because the following lines dereference the result.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->scheme(), c.scheme) << c.text;
        EXPECT_EQ(parsed->host(), c.host) << c.text;
        EXPECT_STREQ(parsed->path()->UTF8String(), c.path) << c.text;
        EXPECT_EQ(parsed->query(), c.query) << c.text;
        EXPECT_EQ(parsed->isFileURL(), c.file) << c.text;
        // The original text must survive, with its capitals, port, escapes and fragment.
        EXPECT_STREQ(parsed->absoluteString()->UTF8String(), c.text);
    }
    // In order: empty, no colon, a path alone, an empty scheme, a leading digit, and a space
    // inside the scheme.
    for (const char* bad : {"", "no scheme", "/tmp/a.gpx", ":x", "1a://h", "a b://h"})
        EXPECT_FALSE(url(bad)) << bad;
}

TEST(NSURLTest, AFileURLFromAPathEqualsTheSameURLText)
{
    Ref<NSURL> fromPath = NSURL::fileURLWithPath(NSString::stringWithUTF8String("/tmp/a.pdf").get());
    EXPECT_TRUE(fromPath->isFileURL());
    EXPECT_TRUE(fromPath->isEqual(url("file:///tmp/a.pdf").get()));
    EXPECT_FALSE(fromPath->isEqual(url("file:///tmp/b.pdf").get()));
}

}  // namespace
