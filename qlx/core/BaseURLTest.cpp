/*
 * Checks how URL text is split, rebuilt, normalised, resolved, copied and formatted, mostly
 * through tables of inputs and expected texts. Each table row becomes a fresh URL whose rebuilt
 * text or components are compared, with the input added to the failure message. The fixture's pool
 * takes the URLs and strings that the factories and text readers return, so those tests release
 * nothing by hand. One test leaves the fixture out on purpose and runs on a thread of its own, to
 * show that construction and parsing do not depend on a pool.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseURL.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// GoogleTest makes a new fixture for each test, so pool-owned objects last until the end of their
// test and are not shared with the next one. Objects made with plain new are outside this and need
// adoptRef.
class BaseURLTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
};

TEST_F(BaseURLTest, ANewURLIsEmpty)
{
    BaseURL url;
    EXPECT_EQ(textOf(url.absoluteString()), "");
    // The path is empty here, not "/": the "/" is added only when text with an authority or a
    // single segment is parsed.
    EXPECT_EQ(textOf(url.path()), "");
    EXPECT_EQ(textOf(url.fragmentHead()), "");
    EXPECT_EQ(url.timeout(), 0);
    EXPECT_FALSE(url.isAbsolute());
    // The class has no name of its own and answers to that of its base; the header line checked in
    // the last test shows the same name.
    EXPECT_TRUE(BaseObject::hasClassName(&url, "BaseObject"));
}

TEST_F(BaseURLTest, ParsingSplitsTheComponents)
{
    struct Case {
        const char* text;
        const char* scheme;
        const char* user;
        const char* pass;
        const char* host;
        const char* port;
        const char* pathBase;
        const char* pathRelative;
        const char* query;
        const char* fragment;
        const char* absolute;
    };
    const std::vector<Case> cases = {
        {"s://u:p@h:8080/a/b.html?x=1#f/g", "s", "u", "p", "h", "8080", "/a/", "b.html", "x=1", "f/g",
         "s://u:p@h:8080/a/b.html?x=1#f/g"},
        {"s://h", "s", "", "", "h", "", "/", "", "", "", "s://h/"},
        {"file:///x", "file", "", "", "", "", "/", "x", "", "", "file:///x"},
        {"news:item", "news", "", "", "", "", "/", "item", "", "", "news:///item"},
        {"s://u@h/", "s", "u", "", "h", "", "/", "", "", "", "s://u@h/"},
        // A path ending with "/" keeps its last directory.
        {"https://h/API/v2/", "https", "", "", "h", "", "/API/v2/", "", "", "", "https://h/API/v2/"},
        {"h/x", "", "", "", "", "", "h/", "x", "", "", "h/x"},
        {"s://h/a?q?r#x#y", "s", "", "", "h", "", "/", "a", "q?r", "x#y", "s://h/a?q?r#x#y"},
        {"", "", "", "", "", "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Not normalised, so the expected paths are those the parser stored.
        BaseURL* url = BaseURL::urlWithString(baseString(c.text), false);
        EXPECT_EQ(textOf(url->scheme()), c.scheme);
        EXPECT_EQ(textOf(url->user()), c.user);
        EXPECT_EQ(textOf(url->password()), c.pass);
        EXPECT_EQ(textOf(url->host()), c.host);
        EXPECT_EQ(textOf(url->port()), c.port);
        EXPECT_EQ(textOf(url->pathBase()), c.pathBase);
        EXPECT_EQ(textOf(url->pathRelative()), c.pathRelative);
        EXPECT_EQ(textOf(url->query()), c.query);
        EXPECT_EQ(textOf(url->fragment()), c.fragment);
        EXPECT_EQ(textOf(url->absoluteString()), c.absolute);
    }
}

TEST_F(BaseURLTest, FragmentPartsAndTheTextsWithoutThem)
{
    // The fragment is stored as "head", "mid" and "tail"; the tail is joined again from the second
    // part on.
    BaseURL* url = BaseURL::urlWithString(baseString("s://h/p?q#head/mid/tail"), false);
    EXPECT_EQ(textOf(url->fragmentHead()), "head");
    EXPECT_EQ(textOf(url->fragmentTail()), "mid/tail");
    EXPECT_EQ(textOf(url->absoluteStringWithFragmentHead()), "s://h/p?q#head");
    EXPECT_EQ(textOf(url->stringWithoutFragment()), "s://h/p?q");

    // With a single part the tail is empty, and the head alone equals the whole fragment.
    BaseURL* single = BaseURL::urlWithString(baseString("s://h/#only"), false);
    EXPECT_EQ(textOf(single->fragmentTail()), "");
    EXPECT_EQ(textOf(single->absoluteStringWithFragmentHead()), "s://h/#only");
}

TEST_F(BaseURLTest, SettersFromTextForms)
{
    BaseURL url;
    // No scheme is ever set in this test, so the absolute text starts straight with the authority,
    // without "//".
    url.setAuthority(baseString("me:secret@example.org:21"));
    url.setPath(baseString("/docs/index.html"));
    url.setFragment(baseString("a/b"));
    EXPECT_EQ(textOf(url.authority()), "me:secret@example.org:21");
    EXPECT_EQ(textOf(url.absoluteString()), "me:secret@example.org:21/docs/index.html#a/b");

    // A new authority replaces every part of the old one.
    url.setAuthority(baseString("other"));
    EXPECT_EQ(textOf(url.authority()), "other");
    EXPECT_EQ(textOf(url.user()), "");
    EXPECT_EQ(textOf(url.port()), "");

    // The setters may be given the URL's own components.
    url.setPath(url.pathBase());
    // "/docs/" ends with its last slash, so all of it goes to pathBase and the old "index.html" is
    // replaced by an empty last segment.
    EXPECT_EQ(textOf(url.path()), "/docs/");
    // The host string is released by the clearing inside parseString and must survive until it has
    // been read. "other" has no separator, so it comes back as a last segment under "/".
    url.parseString(url.host());
    EXPECT_EQ(textOf(url.pathBase()), "/");
    EXPECT_EQ(textOf(url.pathRelative()), "other");
}

TEST_F(BaseURLTest, ParsingSomethingOtherThanAStringChangesNothing)
{
    BaseURL* url = BaseURL::urlWithString(baseString("s://h/a"), false);
    url->parseString(nullptr);
    // Created with plain new, so adoptRef takes over the first reference and gives it up at the
    // end of the test.
    auto number = adoptRef(new BaseNumber(3));
    url->parseString(number.get());
    EXPECT_EQ(textOf(url->absoluteString()), "s://h/a");
    // Here the refused object meets a new URL, so the result is empty; asking for normalisation
    // must not add a "/" to the empty path.
    EXPECT_EQ(textOf(BaseURL::urlWithString(number.get(), true)->absoluteString()), "");
}

TEST_F(BaseURLTest, IsAbsolute)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"s://h/", true},     {"s://h:80/", true}, {"s://h:0/", false},
        {"s://h:x/", false},  {"h/x", false},      {"mailto:x", true},
    };
    for (const auto& [url, absolute] : cases)
        EXPECT_EQ(BaseURL::urlWithString(baseString(url), false)->isAbsolute(), absolute) << url;
}

TEST_F(BaseURLTest, NormalizePath)
{
    // In "/a/b/.." the ".." removes "b" and, being last, marks a directory, which gives "/a/". In
    // "/a/../../b" the second ".." finds nothing to remove, so "b" lands at the root.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"/a/./b/../c", "/a/c"},
        // ".." never climbs above the root.
        {"/a/../../b", "/b"},
        {"/../../etc/passwd", "/etc/passwd"},
        {"a/../../b", "b"},
        {"/", "/"},
        {"", ""},
        {"/a//b", "/a/b"},
        {"/a/b/", "/a/b/"},
        {"/a/b/.", "/a/b/"},
        {"/a/b/..", "/a/"},
        {"/a/b/../..", "/"},
        {"a/./b", "a/b"},
    };
    for (const auto& [path, normalized] : cases)
        EXPECT_EQ(textOf(BaseURL::normalizePath(baseString(path))), normalized) << path;
}

TEST_F(BaseURLTest, MergePaths)
{
    // An absolute path ignores the base path; a relative one is put behind it as it stands.
    EXPECT_EQ(textOf(BaseURL::mergePaths(baseString("/x"), baseString("/a/"))), "/x");
    EXPECT_EQ(textOf(BaseURL::mergePaths(baseString("x/y"), baseString("/a/"))), "/a/x/y");
}

struct ResolveCase {
    const char* reference;
    const char* expected;
};

void expectResolved(const char* base, bool normalize, const std::vector<ResolveCase>& cases)
{
    BaseURL* baseURL = BaseURL::urlWithString(baseString(base), false);
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(std::string(base) + " + " + c.reference);
        BaseURL* url = BaseURL::urlWithStringRelativeTo(baseString(c.reference), baseURL, normalize);
        EXPECT_EQ(textOf(url->absoluteString()), c.expected);
    }
    EXPECT_EQ(textOf(baseURL->absoluteString()), base);  // the base is left alone
}

TEST_F(BaseURLTest, ResolvingReferences)
{
    // "d/c.html" is put behind the directory "/a/". "#frag" has no path, so "b.html" stays and
    // only the fragment is new.
    expectResolved("s://h/a/b.html", true,
                   {
                       {"d/c.html", "s://h/a/d/c.html"},
                       {"/c", "s://h/c"},
                       // One segment without a slash is stored with the directory "/".
                       {"c.html", "s://h/c.html"},
                       {"", "s://h/a/b.html"},
                       {"#frag", "s://h/a/b.html#frag"},
                   });
    // Without a path the reference keeps the base's path and query.
    expectResolved("s://h/a/b.html?old#f", false,
                   {
                       {"?q", "s://h/a/b.html?old"},
                       {"d/x?new", "s://h/a/d/x?new"},
                       {"d/x", "s://h/a/d/x"},
                   });
    expectResolved("s://u:p@h:1/a/b", false,
                   {
                       {"//g/x", "s://g/x"},
                       {"t:/y", "t://u:p@h:1/y"},
                       {"t://k", "t://k/"},
                   });
    // Resolution without normalisation keeps the dot segments.
    expectResolved("s://h/a/b", false, {{"./c/../d", "s://h/a/./c/../d"}});
}

// The reference resolution examples of RFC 3986 (section 5.4) that this
// parser shares: references with a directory part, absolute paths, fragments
// and dot segments. A one-segment reference ("g", "g?y", ".", "..") gets the
// directory "/" here, and a bare query keeps the base's query.
TEST_F(BaseURLTest, ResolvingTheRFC3986Examples)
{
    // The base directory is "/b/c/", so "../../g" merges to "/b/c/../../g" and normalises to "/g".
    // The ";" has no special meaning: "g;x=1" is one segment, which the ".." in "g;x=1/../y"
    // removes. References with a path lose the base's "?q"; "#s" and the empty one keep it.
    expectResolved("http://a/b/c/d;p?q", true,
                   {
                       {"./g", "http://a/b/c/g"},
                       {"g/", "http://a/b/c/g/"},
                       {"/g", "http://a/g"},
                       {"#s", "http://a/b/c/d;p?q#s"},
                       {"", "http://a/b/c/d;p?q"},
                       {"./", "http://a/b/c/"},
                       {"../", "http://a/b/"},
                       {"../g", "http://a/b/g"},
                       {"../..", "http://a/"},
                       {"../../", "http://a/"},
                       {"../../g", "http://a/g"},
                       {"../../../g", "http://a/g"},
                       {"../../../../g", "http://a/g"},
                       {"/./g", "http://a/g"},
                       {"/../g", "http://a/g"},
                       {"./../g", "http://a/b/g"},
                       {"./g/.", "http://a/b/c/g/"},
                       {"g/./h", "http://a/b/c/g/h"},
                       {"g/../h", "http://a/b/c/h"},
                       {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
                       {"g;x=1/../y", "http://a/b/c/y"},
                   });
}

TEST_F(BaseURLTest, ResolvingAgainstItself)
{
    BaseURL* url = BaseURL::urlWithString(baseString("s://h/a/b/c"), false);
    // The base is the URL itself, so no components are copied and the reference is applied in
    // place: "/a/b/" and "../d" merge to "/a/b/../d", which becomes "/a/d".
    url->resolveAgainst(baseString("../d"), url, true);
    EXPECT_EQ(textOf(url->absoluteString()), "s://h/a/d");
}

// Uses TEST, not TEST_F, so no fixture creates a pool. Only readers that return stored components
// are called; path or absoluteString would make pool-owned texts.
TEST(BaseURLWithoutPoolTest, MakingAndParsingNeedsNoPool)
{
    // On a thread without a pool, nothing may be left to a pool (the leak
    // checker of the sanitizer build sees what would be).
    std::thread([] {
        auto url = adoptRef(new BaseURL());
        BaseString text("s://h/a#x/y");
        url->parseString(&text);
        EXPECT_EQ(url->scheme()->view(), "s");
        EXPECT_EQ(url->fragmentHead()->view(), "x");
        EXPECT_EQ(url->pathRelative()->view(), "a");
    }).join();
}

TEST_F(BaseURLTest, CopiesAreDeepAndLeaveTheTimeOut)
{
    BaseURL* url = BaseURL::urlWithString(baseString("s://h/a#x/y"), false);
    url->setOption(30);
    EXPECT_EQ(url->timeout(), 30);
    // A copy belongs to the caller, so adoptRef takes its single reference, and the count of 1
    // shows that no one else holds it.
    auto copy = adoptRef(url->copy(0));
    EXPECT_EQ(copy->retainCount(), 1);
    EXPECT_EQ(copy->timeout(), 0);
    EXPECT_EQ(textOf(copy->absoluteString()), "s://h/a#x/y");
    // Compares pointers, not texts: the two URLs must hold separate string objects.
    EXPECT_NE(copy->host(), url->host());

    // Parsing into the original replaces its components, which would show in the copy if the two
    // shared a dictionary.
    url->parseString(baseString("t://k/"));
    EXPECT_EQ(textOf(copy->absoluteString()), "s://h/a#x/y");
}

TEST_F(BaseURLTest, TextIsTheAbsoluteStringWrittenAsAString)
{
    // The quotes, "&" and "<2>" are there because the formats treat them differently: some escape
    // the quotes, and the XML one escapes "&", "<" and ">" instead.
    BaseURL* url = BaseURL::urlWithString(baseString("s://u:p@h:8080/a/b \"c\".html?x=1&y=<2>#f/g"), false);
    struct Case {
        uint32_t format;
        const char* text;
    } cases[] = {
        {BaseFormatDebug, "\"s://u:p@h:8080/a/b \"c\".html?x=1&y=<2>#f/g\""},
        {BaseFormatJSON, "\"s://u:p@h:8080/a/b \\\"c\\\".html?x=1&y=<2>#f/g\""},
        {BaseFormatQuotedPropertyList, "\"s://u:p@h:8080/a/b \\\"c\\\".html?x=1&y=<2>#f/g\""},
        {BaseFormatXMLPropertyList, "<string>s://u:p@h:8080/a/b \"c\".html?x=1&amp;y=&lt;2&gt;#f/g</string>"},
        {BaseFormatRaw, "s://u:p@h:8080/a/b \"c\".html?x=1&y=<2>#f/g"},
        {0x301, "\"s://u:p@h:8080/a/b \\\"c\\\".html?x=1&y=<2>#f/g\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(url->toString(c.format)), c.text) << c.format;
    // The header, when asked for, is the URL's own.
    EXPECT_EQ(
        textOf(BaseURL::urlWithString(baseString("s://h"), false)->toString(BaseFormatRaw | BaseFormatHeaderClassName)),
        "// BaseObject \ns://h/");
}

}  // namespace
