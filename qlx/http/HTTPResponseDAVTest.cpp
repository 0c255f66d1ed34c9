/*
 * Talks to a running WebDAV server over real connections and checks both the answers, byte by byte
 * where that matters, and what is left on disk. Most tests start a site without authentication
 * over a temporary root, send requests through one-shot connections, raw pipelined text, curl or
 * cadaver, and compare status lines, bodies and files. A second temporary folder outside the root
 * shows whether a request got past the confinement. Change notifications reach a test only while
 * its own thread runs the event loop, so a test that checks them registers its observer before the
 * first request and waits afterwards.
 */
#include "qlx/http/HTTPResponseDAV.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dnssd/DNSSDTestSupport.h"
#include "platform/testing/BuildFolders.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/http/HTTPTestSupport.h"
#include "qlx/http/LoginManager.h"
#include "qlx/http/WebDAVServer.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

namespace fs = std::filesystem;

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test's body, ahead
// of the fixture, and not in a helper, where only the helper would end. The caller's semicolon
// completes the statement.
#define REQUIRE_TOOL(path)                                                       \
    if (::access(path, X_OK) != 0)                                               \
    GTEST_SKIP() << path << " is not installed (scripts/setup installs it): these tests talk to the server with it"

// A WebDAV server with authentication off over a root holding "a.txt", the
// synchronisation database ".Strell.db", a folder "sub" with "inner.txt",
// and a link "out" to a folder outside the root.
class DAVSite : public RunningServer {
public:
    // makeServer runs as the base's argument, before any member of this class exists, which is why
    // it is static.
    DAVSite() : RunningServer(makeServer())
    {
        // Changes are posted to the event loop, which belongs to this thread
        // (as the application makes it first of all).
        BaseEventLoop::mainLoop();
        writeFileBelow(root, "a.txt", "alpha");
        writeFileBelow(root, ".Strell.db", "state");
        writeFileBelow(root, "sub/inner.txt", "inner");
        writeFileBelow(outside, "secret.txt", "secret");
        // Requests below "/out/" have a harmless looking path that only following the link reveals
        // as leaving the root.
        fs::create_directory_symlink(outside.path(), root.file("out"));
    }

    // One request on a connection of its own; the whole answer.
    HTTPAnswer ask(const std::string& request)
    {
        // Uses only the port and locals, so several threads may ask at once. Whether an answer
        // could be taken is not reported: callers notice it when they compare the status line.
        RawClient client(port);
        client.send(request);
        std::string bytes = client.receive("", std::chrono::seconds(10));
        HTTPAnswer answer;
        takeAnswer(bytes, answer);
        return answer;
    }
    std::string read(const std::string& name) const { return readWholeFile(root.file(name)); }

    // A folder of its own, not one below the root, so a file that changes or appears here got
    // there through the link. As a member of the derived class it is destroyed before the
    // RunningServer base.
    TemporaryFolder outside;

private:
    static WebServer* makeServer()
    {
        auto* server = new WebDAVServer();
        // Switched off before the server is handed to the base, so no request can meet the digest
        // check.
        server->setAuthenticationEnabled(false);
        return server;
    }
};

// Without a line end, find gives npos and the whole text is returned, so this also takes an
// unfinished head. It may be given raw received text too, since it reads no further than the first
// line.
std::string statusLine(const std::string& head)
{
    return head.substr(0, head.find("\r\n"));
}

// xmllint reads the text from standard input ("-"), prints no document and fetches nothing from
// the network. Its exit code is 0 only when the text parses.
bool wellFormed(const std::string& xml)
{
    return runProgram("/usr/bin/xmllint", {"xmllint", "--noout", "--nonet", "-"}, xml).exitCode == 0;
}

// The hrefs of a multi-status answer, in order.
std::vector<std::string> hrefsOf(const std::string& xml)
{
    std::vector<std::string> hrefs;
    // Searching on from at + 1 cannot find the same tag again, and the next one lies beyond it.
    for (std::size_t at = xml.find("<D:href>"); at != std::string::npos; at = xml.find("<D:href>", at + 1)) {
        // 8 is the length of "<D:href>". In "<D:href>/a.txt</D:href>" the tag is at 0, the text
        // starts at 8, the closing tag is at 14, and the 6 characters between are kept.
        const std::size_t start = at + 8;
        hrefs.push_back(xml.substr(start, xml.find("</D:href>", start) - start));
    }
    return hrefs;
}

// The extra headers must each end with their own line end, because the blank line that closes the
// head is added right after them.
std::string request(const std::string& method, const std::string& path, const std::string& headers = "",
                    const std::string& body = "")
{
    // Asking for the close lets the reader see the end of the answer as the end of the connection.
    std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers;
    // An empty body sends no length at all, so a caller can announce one of its own through the
    // headers, as the test of an oversized PROPFIND does.
    if (!body.empty())
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// Records the "PATH_DID_CHANGE" notifications that reach the main thread.
class PathChanges : public BaseObject {
public:
    // Only changes below the folder count: other tests' may still be queued.
    explicit PathChanges(std::string folder) : folder_(std::move(folder) + "/")
    {
        // The loop belongs to the thread that first asks for it, so the observer makes sure that
        // is the test's thread.
        BaseEventLoop::mainLoop();
        // The name is spelled out here, as are the keys below, so a changed constant in the
        // responder fails the tests instead of passing with them.
        NotificationCenter::defaultCenter()->addObserver(this, BaseString::constantString("PATH_DID_CHANGE"));
    }
    // The observer lives on a test's stack, so its registration has to end with it: a later
    // notification would reach a destroyed object.
    ~PathChanges() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }

    // Called while await runs the loop, on the test's thread, so the list of changes needs no
    // lock.
    BaseObject* handleRequest(BaseString*, BaseObject* payload, BaseObject*) override
    {
        auto* data = dynamic_cast<BaseDictionary*>(payload);
        BaseString* type = data ? data->stringForCStringKey("PATH_DID_CHANGE_EVENT_TYPE", nullptr) : nullptr;
        BaseString* path = data ? data->stringForCStringKey("PATH_DID_CHANGE_PATH", nullptr) : nullptr;
        // compare shortens the range to the text it has, so a path shorter than the folder is
        // merely unequal. The trailing slash of folder_ keeps a sibling out: "/tmp/ab/x" does not
        // start with "/tmp/a/". A match is recorded as, for instance, "1 /tmp/a/x".
        if (textOf(path).compare(0, folder_.size(), folder_) == 0)
            changes.push_back(textOf(type) + " " + textOf(path));
        return nullptr;
    }
    // Ticks the loop until `count` changes arrived.
    bool await(std::size_t count)
    {
        // Sleeping alone would deliver nothing, so each check runs the loop once. It stops at the
        // first moment enough changes are there and accepts more than count, so callers compare
        // the contents themselves.
        return awaitCondition([&] {
            BaseEventLoop::mainLoop()->runOnce();
            return changes.size() >= count;
        });
    }
    // In order of arrival, each as the event number, a space and the full path.
    std::vector<std::string> changes;

private:
    std::string folder_;
};

TEST(WebDAVServer, OptionsNeedsNoLoginAndEveryOtherMethodDoes)
{
    // Declared first in each test so that it is destroyed last, after the server and whatever else
    // the test made.
    BaseAutoreleasePool pool;
    LoginManager::sharedManager(6);
    // Not a DAVSite, which turns authentication off: here the server keeps its default, and that
    // default is part of what is checked.
    RunningServer site(new WebDAVServer());
    ASSERT_TRUE(site.started);
    EXPECT_STREQ(site.server->className(), "WebDAVServer");
    EXPECT_TRUE(site.server->authenticationEnabled());
    writeFileBelow(site.root, "a.txt", "alpha");

    RawClient client(site.port);
    // Three requests go out at once on one connection. OPTIONS sits between two refused ones, so
    // its 200 owes nothing to a login, and the refusal of GET must leave the connection usable for
    // the others. Only the last request asks for the close.
    client.send("GET /a.txt HTTP/1.1\r\nHost: x\r\n\r\nOPTIONS / HTTP/1.1\r\nHost: x\r\n\r\n"
                "PROPFIND / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string bytes = client.receive("", std::chrono::seconds(10));
    HTTPAnswer get, options, propfind;
    // Answers come in the order of the requests, and each call takes the next one off the front of
    // the bytes, so these three lines cannot be swapped.
    ASSERT_TRUE(takeAnswer(bytes, get));
    ASSERT_TRUE(takeAnswer(bytes, options));
    ASSERT_TRUE(takeAnswer(bytes, propfind));
    EXPECT_EQ(statusLine(get.head), "HTTP/1.1 401 Unauthorized");
    EXPECT_NE(get.head.find("WWW-Authenticate: Digest realm=\"Strell\""), std::string::npos);
    EXPECT_EQ(statusLine(options.head), "HTTP/1.1 200 OK");
    // Matched with both line ends, so an added, missing or reordered method fails. COPY and POST
    // are announced although a request for either is answered 404.
    EXPECT_NE(options.head.find("\r\nAllow: OPTIONS, PROPFIND, GET, PUT, HEAD, DELETE, COPY, MOVE, LOCK, UNLOCK, "
                                "MKCOL, PROPPATCH, POST\r\n"),
              std::string::npos);
    EXPECT_NE(options.head.find("\r\nMS-Author-Via: DAV\r\n"), std::string::npos);
    EXPECT_NE(options.head.find("\r\nDAV: 1,2\r\n"), std::string::npos);
    EXPECT_NE(options.head.find("\r\nContent-Length: 0\r\n"), std::string::npos);
    EXPECT_EQ(statusLine(propfind.head), "HTTP/1.1 401 Unauthorized");
}

TEST(WebDAVServer, PropfindListsOneLevelOnlyForDepthOne)
{
    BaseAutoreleasePool pool;
    DAVSite site;
    ASSERT_TRUE(site.started);
    HTTPAnswer answer = site.ask(request("PROPFIND", "/", "Depth: 1\r\n"));
    EXPECT_EQ(statusLine(answer.head), "HTTP/1.1 207 Multi-status");
    EXPECT_NE(answer.head.find("Content-Type: text/xml; charset=UTF-8"), std::string::npos);
    EXPECT_TRUE(wellFormed(answer.body)) << answer.body;
    std::vector<std::string> hrefs = hrefsOf(answer.body);
    // The folder itself must come first and keeps its place. The entries after it are sorted
    // because the order in which a folder is read is not defined.
    std::sort(hrefs.begin() + 1, hrefs.end());
    // One level: "sub/inner.txt" does not appear, nor does ".Strell.db".
    EXPECT_EQ(hrefs, (std::vector<std::string> {"/", "/a.txt", "/out", "/sub"}));
    // If the href is missing, find gives npos and substr throws, which fails the test here and not
    // in a later check.
    const std::string sub = answer.body.substr(answer.body.find("<D:href>/sub</D:href>"));
    EXPECT_NE(sub.find("<D:collection />"), std::string::npos);
    EXPECT_NE(sub.find("<D:getcontenttype>httpd/unix-directory</D:getcontenttype>"), std::string::npos);
    // The link out of the root is described as missing.
    const std::string out = answer.body.substr(answer.body.find("<D:href>/out</D:href>"));
    // Both searches must stop at the same place: the first status after the link's href is the
    // 404, not one of a later entry.
    EXPECT_EQ(out.find("<D:status>HTTP/1.1 404 Not Found</D:status>"), out.find("<D:status>"));

    // Every depth but 1 describes the target alone, "infinity" included.
    const struct {
        const char* path;
        const char* depth;
        // A folder that is the target gets a trailing slash even when asked for without one:
        // "/sub" is answered as "/sub/". As an entry in the listing of "/" above, the same folder
        // is "/sub".
        const char* href;
    } alone[] = {
        {"/", "infinity", "/"},
        {"/sub", "infinity", "/sub/"},
        {"/sub", "Infinity", "/sub/"},
        {"/sub", "0", "/sub/"},
    };
    for (const auto& a : alone) {
        // The values cover the word in two spellings and the plain 0, on the root and on a
        // subfolder, so a listing triggered by anything but 1 would show up as extra hrefs.
        HTTPAnswer only = site.ask(request("PROPFIND", a.path, std::string("Depth: ") + a.depth + "\r\n"));
        EXPECT_EQ(statusLine(only.head), "HTTP/1.1 207 Multi-status") << a.path << " " << a.depth;
        EXPECT_EQ(hrefsOf(only.body), std::vector<std::string> {a.href}) << a.path << " " << a.depth;
        EXPECT_NE(only.body.find("<D:collection />"), std::string::npos) << a.path << " " << a.depth;
    }

    HTTPAnswer file = site.ask(request("PROPFIND", "/a.txt", "Depth: 1\r\n"));
    // A file has no entries, so "Depth: 1" adds nothing to the description of the file itself.
    EXPECT_EQ(hrefsOf(file.body), std::vector<std::string> {"/a.txt"});
    // "alpha" has 5 bytes.
    EXPECT_NE(file.body.find("<D:getcontentlength>5</D:getcontentlength>"), std::string::npos);
    EXPECT_NE(file.body.find("<D:getcontenttype>text/plain</D:getcontenttype>"), std::string::npos);
    EXPECT_NE(file.body.find("<D:getlastmodified ns0:dt=\"dateTime.rfc1123\">"), std::string::npos);
    EXPECT_NE(file.body.find("<D:lockentry>"), std::string::npos);

    HTTPAnswer missing = site.ask(request("PROPFIND", "/nothing.txt", "Depth: 1\r\n"));
    // A missing target is a plain 404 with no body, unlike a missing entry of a listing, which has
    // its 404 inside the 207 answer.
    EXPECT_EQ(statusLine(missing.head), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(missing.body, "");
}

TEST(WebDAVServer, PropfindBodiesChooseTheProperties)
{
    BaseAutoreleasePool pool;
    DAVSite site;
    ASSERT_TRUE(site.started);
    // The names stand in a default namespace without a prefix, while the answer writes them with
    // "D:", so the search must find the bare names.
    const std::string asked = "<?xml version=\"1.0\"?><propfind xmlns=\"DAV:\"><prop><getcontentlength/>"
                              "<quota-used-bytes/><creationdate/></prop></propfind>";
    HTTPAnswer answer = site.ask(request("PROPFIND", "/a.txt", "Depth: 0\r\n", asked));
    EXPECT_EQ(statusLine(answer.head), "HTTP/1.1 207 Multi-status");
    EXPECT_TRUE(wellFormed(answer.body));
    EXPECT_NE(answer.body.find("<D:getcontentlength>5</D:getcontentlength>"), std::string::npos);
    EXPECT_NE(answer.body.find("<D:quota-used-bytes>1048576</D:quota-used-bytes>"), std::string::npos);
    EXPECT_NE(answer.body.find("<D:creationdate ns0:dt="), std::string::npos);
    // Searched without the angle bracket, so an opening, closing or empty element would be found
    // alike. A property that was not asked for must not appear in any form.
    EXPECT_EQ(answer.body.find("D:displayname"), std::string::npos);
    EXPECT_EQ(answer.body.find("D:supportedlock"), std::string::npos);

    // "allprop" gets what no body gets.
    HTTPAnswer all = site.ask(request("PROPFIND", "/a.txt", "Depth: 0\r\n",
                                      "<?xml version=\"1.0\"?><propfind xmlns=\"DAV:\"><allprop/></propfind>"));
    // The body names no single property, yet the display name, left out above, is back.
    EXPECT_NE(all.body.find("<D:displayname>a.txt</D:displayname>"), std::string::npos);

    // A body too long for a property request is refused before it is read.
    HTTPAnswer huge = site.ask(request("PROPFIND", "/", "Depth: 1\r\nContent-Length: 1000000\r\n"));
    // 1000000 is above the 65536 allowed, and none of the announced bytes is ever sent, so the
    // refusal can rest on the head alone. A server waiting for the body would give no answer in
    // time.
    EXPECT_EQ(statusLine(huge.head), "HTTP/1.1 413 Payload Too Large");
}

// Fills "listed" below the site's root with names that need escaping in an
// href or in XML, a hidden file, a subfolder and links that stay inside the
// root, leave it or lead nowhere; every date is fixed, so the listing reads
// the same on every run.
void makeListedFolder(DAVSite& site)
{
    // Writing "sub/inner.txt" also makes the subfolder. Between them the names hold a percent
    // sign, double spaces, the unreserved marks, letters of two bytes in UTF-8 and all five
    // characters that XML escapes.
    const struct {
        const char* name;
        const char* content;
    } files[] = {
        {"plain.txt", "12345"},
        {"a file with  spaces.txt", "spaces"},
        {"100% sure.txt", "percent"},
        {"dash-tilde~under_score.md", "unreserved"},
        {"\u00e9t\u00e9 \u00e0 Z\u00fcrich.jpg", "accents"},
        {"tom & <jerry> \"quoted\" 'too'.xml", "markup"},
        {".hidden", "hidden"},
        {".Strell.db", "state"},
        {"sub/inner.txt", "inner"},
    };
    for (const auto& f : files)
        writeFileBelow(site.root, std::string("listed/") + f.name, f.content);
    // A relative target counts from the link's own folder, so "../a.txt" below "listed" is the
    // root's "a.txt".
    fs::create_symlink("../a.txt", site.root.file("listed/link-in"));
    fs::create_symlink(site.outside.file("secret.txt"), site.root.file("listed/link-out"));
    fs::create_symlink("gone.txt", site.root.file("listed/link-gone"));
    // Folders last: each entry made above changed its folder's dates.
    long seconds = 1709642096;  // Tue, 05 Mar 2024 12:34:56 GMT
    // Inner entries stand before the folders that hold them. The root's "a.txt" is included
    // because "link-in" is described with the date of the file it leads to.
    for (const char* name : {"a.txt", "listed/plain.txt", "listed/a file with  spaces.txt", "listed/100% sure.txt",
                             "listed/dash-tilde~under_score.md", "listed/\u00e9t\u00e9 \u00e0 Z\u00fcrich.jpg",
                             "listed/tom & <jerry> \"quoted\" 'too'.xml", "listed/.hidden", "listed/sub/inner.txt",
                             "listed/sub", "listed"}) {
        // Access and modification time are set to the same moment.
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        // A failed ASSERT leaves only this helper, and the calling test goes on with its request.
        // It also needs a function that returns void.
        ASSERT_EQ(::utimensat(AT_FDCWD, site.root.file(name).c_str(), times, 0), 0) << name;
        // 3671 seconds are 1 hour, 1 minute and 11 seconds, so the first date, 12:34:56, is
        // followed by 13:36:07. Every entry gets a date of its own, and a date shown for the wrong
        // entry is noticed.
        seconds += 3671;
    }
}

// The "D:response" of the href in a multi-status answer; empty when none.
std::string responseFor(const std::string& xml, const std::string& href)
{
    // Both tags are part of the search, so "/listed/sub" cannot match a longer href that begins
    // the same way.
    const std::size_t start = xml.find("<D:href>" + href + "</D:href>");
    if (start == std::string::npos)
        return "";
    // The text begins at the href and stops before the closing tag of the response, so a property
    // of the next entry is never taken for this one's.
    return xml.substr(start, xml.find("</D:response>", start) - start);
}

TEST(WebDAVServer, PropfindListingReadsAsBefore)
{
    BaseAutoreleasePool pool;
    // Checked before the site is made, so a machine without the tool starts no server for nothing.
    REQUIRE_TOOL("/usr/bin/python3");
    DAVSite site;
    ASSERT_TRUE(site.started);
    makeListedFolder(site);
    HTTPAnswer answer = site.ask(request("PROPFIND", "/listed", "Depth: 1\r\n"));
    ASSERT_EQ(statusLine(answer.head), "HTTP/1.1 207 Multi-status");
    TemporaryFolder scratch;
    TemporaryFolder::write(scratch.file("answer.xml"), answer.body);
    const std::string testdata = BuildFolders::source().string() + "/qlx/http/testdata/";
    // Names, sizes and dates are all fixed, so the answer can be held against a stored one. The
    // script's exit code is the verdict.
    CurlResult same = runProgram("/usr/bin/python3", {"python3", testdata + "same_multistatus.py",
                                                      testdata + "propfind-listed.xml", scratch.file("answer.xml")});
    EXPECT_EQ(same.exitCode, 0) << same.output << answer.body;
    // Written as built: no indentation, no line breaks.
    EXPECT_EQ(answer.body.find('\n'), std::string::npos);
    // Hrefs escape only what a URI must.
    const std::vector<std::string> hrefs = hrefsOf(answer.body);
    // "~", "_" and "-" stay as they are, "%" becomes "%25" and a space "%20". A letter beyond
    // ASCII is escaped byte by byte in lower-case hex: the two bytes C3 A9 give "%c3%a9".
    for (const char* href : {"/listed/dash-tilde~under_score.md", "/listed/100%25%20sure.txt",
                             "/listed/%c3%a9t%c3%a9%20%c3%a0%20Z%c3%bcrich.jpg", "/listed/.hidden"})
        EXPECT_NE(std::find(hrefs.begin(), hrefs.end(), href), hrefs.end()) << href;

    // A link is described as what it leads to while that stays inside the
    // root; one that leaves the root or leads nowhere is missing.
    const std::string inside = responseFor(answer.body, "/listed/link-in");
    // 5 is the size of "a.txt". The link's own size would be 8, the length of its text "../a.txt",
    // so this shows that the link was followed.
    EXPECT_NE(inside.find("<D:getcontentlength>5</D:getcontentlength>"), std::string::npos) << inside;
    EXPECT_NE(inside.find("HTTP/1.1 200 OK"), std::string::npos) << inside;
    for (const char* refused : {"/listed/link-out", "/listed/link-gone"}) {
        const std::string missing = responseFor(answer.body, refused);
        EXPECT_NE(missing.find("HTTP/1.1 404 Not Found"), std::string::npos) << refused << ": " << missing;
        // Not even the size of the file outside may show.
        EXPECT_EQ(missing.find("getcontentlength"), std::string::npos) << refused << ": " << missing;
    }
}

// A name that XML cannot carry as it is (a control byte, bytes that are no
// UTF-8) keeps the listing readable: the href keeps the bytes, escaped, and
// the displayed name shows U+FFFD in their place. An entry that is neither
// file nor folder is listed as missing, as a request for it finds nothing.
TEST(WebDAVServer, PropfindListsOddEntries)
{
    BaseAutoreleasePool pool;
    DAVSite site;
    ASSERT_TRUE(site.started);
    // A hex escape runs on for as long as hex digits follow, and the dot ends it, here and in the
    // next name.
    writeFileBelow(site.root, "odd/bell\x07.txt", "bell");
    // E9 opens a sequence of three bytes in UTF-8, but a dot follows, so the name is not valid
    // UTF-8.
    writeFileBelow(site.root, "odd/caf\xE9.txt", "latin-1");
    ASSERT_EQ(::mkfifo(site.root.file("odd/pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", site.root.file("odd/to-pipe"));
    HTTPAnswer answer = site.ask(request("PROPFIND", "/odd/", "Depth: 1\r\n"));
    ASSERT_EQ(statusLine(answer.head), "HTTP/1.1 207 Multi-status");
    EXPECT_TRUE(wellFormed(answer.body)) << answer.body;
    const std::string bell = responseFor(answer.body, "/odd/bell%07.txt");
    // EF BF BD is U+FFFD in UTF-8, one for the one byte that was replaced.
    EXPECT_NE(bell.find("<D:name>bell\xEF\xBF\xBD.txt</D:name>"), std::string::npos) << answer.body;
    const std::string latin = responseFor(answer.body, "/odd/caf%e9.txt");
    EXPECT_NE(latin.find("<D:name>caf\xEF\xBF\xBD.txt</D:name>"), std::string::npos) << answer.body;
    // "latin-1" has 7 bytes. The size can only be right if the entry was looked up by its real
    // bytes and not by the name as displayed.
    EXPECT_NE(latin.find("<D:getcontentlength>7</D:getcontentlength>"), std::string::npos) << answer.body;
    // The second is a link whose target stays inside the root: the kind of the target decides, not
    // only its place.
    for (const char* special : {"/odd/pipe", "/odd/to-pipe"}) {
        const std::string missing = responseFor(answer.body, special);
        EXPECT_NE(missing.find("HTTP/1.1 404 Not Found"), std::string::npos) << special << ": " << answer.body;
    }
    // Opening a pipe to read normally blocks until someone writes to it, so the answer must come
    // without waiting on it.
    EXPECT_EQ(statusLine(site.ask(request("GET", "/odd/pipe")).head), "HTTP/1.1 404 Not Found");
}

TEST(WebDAVServer, PutStreamsBodiesAndReplacesFilesWhole)
{
    BaseAutoreleasePool pool;
    REQUIRE_TOOL("/usr/bin/curl");
    DAVSite site;
    ASSERT_TRUE(site.started);
    PathChanges changes(site.root.path());
    // The old content is longer than the new, 100 bytes against 10, so a file overwritten in place
    // without being cut would keep a tail.
    writeFileBelow(site.root, "big.txt", std::string(100, 'x'));
    // curl drops the answer's body and prints only the status code, so the output can be compared
    // as a whole.
    CurlResult put = runCurl({"-o", "/dev/null", "-w", "%{http_code}", "-X", "PUT", "--data-binary", "0123456789",
                              site.url("/big.txt")});
    EXPECT_EQ(put.output, "200");
    EXPECT_EQ(site.read("big.txt"), "0123456789");
    ASSERT_TRUE(changes.await(1));
    // Replacing a file that was already there is announced with event 1 as well, the same as
    // creating one.
    EXPECT_EQ(changes.changes[0], "1 " + site.root.file("big.txt"));

    // Two megabytes: beyond what a body may hold in memory.
    const std::string large = binaryContent(2 * 1024 * 1024 + 3);
    writeFileBelow(site.outside, "large.bin", large);
    put = runCurl({"-o", "/dev/null", "-w", "%{http_code}", "-T", site.outside.file("large.bin"),
                   site.url("/sub/large.bin")});
    // This name is new and still gets 200, as an upload with a body does here. The 201 below
    // belongs to a request without one.
    EXPECT_EQ(put.output, "200");
    // Compared inside EXPECT_TRUE so that a failure does not print two bodies of two megabytes.
    EXPECT_TRUE(site.read("sub/large.bin") == large);

    // Without a body a new file is created empty.
    HTTPAnswer empty = site.ask("PUT /new.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(statusLine(empty.head), "HTTP/1.1 201 Created");
    EXPECT_TRUE(fs::is_regular_file(site.root.file("new.txt")));

    // The first path climbs above the root, the second leaves it through the link, and the last
    // has no parent folder. Each kind of obstacle has its own status.
    const struct {
        const char* path;
        const char* status;
    } refusals[] = {
        {"/../escape.txt", "HTTP/1.1 403 Forbidden"},
        {"/out/secret.txt", "HTTP/1.1 403 Forbidden"},
        {"/sub", "HTTP/1.1 404 Not Found"},  // a folder, with a body
        {"/nowhere/x.txt", "HTTP/1.1 409 Conflict"},
    };
    for (const auto& r : refusals) {
        HTTPAnswer answer = site.ask(request("PUT", r.path, "", "data"));
        EXPECT_EQ(statusLine(answer.head), r.status) << r.path;
    }
    EXPECT_EQ(readWholeFile(site.outside.file("secret.txt")), "secret");
    // The place where "/../escape.txt" would land if the dots were followed.
    EXPECT_FALSE(fs::exists(fs::path(site.root.path()).parent_path() / "escape.txt"));
}

TEST(WebDAVServer, ACutUploadLeavesTheOldFileAndNoStagingFile)
{
    BaseAutoreleasePool pool;
    DAVSite site;
    ASSERT_TRUE(site.started);
    // A staging file is made beside its target, so one left behind would appear in this list of
    // the root.
    const std::vector<std::string> before = site.root.entries();
    // One name that exists and one that does not: the cut must neither harm the old file nor
    // create the new one.
    for (const char* name : {"/a.txt", "/fresh.txt"}) {
        {
            // The inner block ends the client's life, and so its connection, with 5000 of the
            // 100000 announced bytes sent.
            RawClient client(site.port);
            client.send(std::string("PUT ") + name + " HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" +
                        std::string(5000, 'z'));
        }  // the connection is cut here
        // The responder ends once it sees the connection closed.
        EXPECT_TRUE(awaitCondition([&] { return site.root.entries() == before; })) << name;
    }
    EXPECT_EQ(site.read("a.txt"), "alpha");
}

TEST(WebDAVServer, UploadsOfOneNameAtOnceEachLandWhole)
{
    BaseAutoreleasePool pool;
    DAVSite site;
    ASSERT_TRUE(site.started);
    // Bodies of different bytes and lengths, so that a mix of two shows.
    std::vector<std::string> bodies;
    // Gives 20000 times "A", 23000 times "B", 26000 times "C" and 29000 times "D".
    for (int i = 0; i < 4; ++i)
        bodies.push_back(std::string(20000 + 3000 * i, static_cast<char>('A' + i)));
    // The file exists before any thread starts, so no reader can meet a 404 and every upload
    // replaces something.
    writeFileBelow(site.root, "shared.bin", bodies[0]);
    const std::vector<std::string> before = site.root.entries();
    // The list of bodies is only read once the threads run, so they can share it without a lock.
    const auto isWholeBody = [&](const std::string& content) {
        return std::find(bodies.begin(), bodies.end(), content) != bodies.end();
    };

    std::atomic<int> uploaded {0};
    std::atomic<int> wholeReads {0};
    // The threads only collect what was unexpected, under the lock, and the test's own thread
    // judges it after they have ended. The size in each note tells a torn read from a refused
    // request.
    std::vector<std::string> oddAnswers;
    std::mutex oddAnswersLock;
    const auto noteOdd = [&](const HTTPAnswer& answer) {
        std::lock_guard<std::mutex> guard(oddAnswersLock);
        oddAnswers.push_back(statusLine(answer.head) + ", " + std::to_string(answer.body.size()) + " bytes");
    };
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop changes it while the thread runs. All
        // else is captured by reference and outlives the threads, which are joined below.
        clients.emplace_back([&, i] {
            for (int n = 0; n < 6; ++n) {
                HTTPAnswer answer = site.ask(request("PUT", "/shared.bin", "", bodies[i]));
                if (statusLine(answer.head) == "HTTP/1.1 200 OK")
                    ++uploaded;
                else
                    noteOdd(answer);
            }
        });
    }
    // Uploads cut half way, which must change nothing.
    clients.emplace_back([&] {
        for (int n = 0; n < 6; ++n) {
            RawClient client(site.port);
            // "X" occurs in none of the whole bodies, so a single one of these bytes in the file
            // would give a cut upload away.
            client.send("PUT /shared.bin HTTP/1.1\r\nHost: x\r\nContent-Length: 40000\r\n\r\n" +
                        std::string(20000, 'X'));
        }
    });
    for (int i = 0; i < 2; ++i) {
        clients.emplace_back([&] {
            for (int n = 0; n < 12; ++n) {
                HTTPAnswer answer = site.ask(request("GET", "/shared.bin"));
                if (statusLine(answer.head) == "HTTP/1.1 200 OK" && isWholeBody(answer.body))
                    ++wholeReads;
                else
                    noteOdd(answer);
            }
        });
    }
    // All threads end here, before the locals they refer to go away and before their results are
    // read.
    for (std::thread& client : clients)
        client.join();

    // Compared with an empty list so that a failure prints the odd answers themselves.
    EXPECT_EQ(oddAnswers, std::vector<std::string> {});
    // 4 uploaders send 6 bodies each.
    EXPECT_EQ(uploaded.load(), 24);
    // 2 readers ask 12 times each.
    EXPECT_EQ(wholeReads.load(), 24);
    EXPECT_TRUE(isWholeBody(site.read("shared.bin")));
    // The cut uploads' responders end once they see their connections closed,
    // and leave no staging file behind.
    EXPECT_TRUE(awaitCondition([&] { return site.root.entries() == before; }));
    // Read once more now that the cut uploads are over: one that was dealt with late must not have
    // replaced the file.
    EXPECT_TRUE(isWholeBody(site.read("shared.bin")));
}

TEST(WebDAVServer, ChunkedPutKeepsTheConnectionForTheNextRequest)
{
    BaseAutoreleasePool pool;
    DAVSite site;
    ASSERT_TRUE(site.started);
    RawClient client(site.port);
    // The chunks hold 5 and 6 bytes, 11 in all as the extra header says, and the chunk of length 0
    // ends the body. GET follows in the same send, so a server that read one byte too few or too
    // many would misread it.
    client.send("PUT /chunked.txt HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                "X-Expected-Entity-Length: 11\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"
                "GET /chunked.txt HTTP/1.1\r\nHost: x\r\n\r\n");
    // The connection stays open, so the wait needs a text to end on. Only the answer to GET
    // contains this one.
    std::string bytes = client.receive("hello world", std::chrono::seconds(10));
    HTTPAnswer put, get;
    ASSERT_TRUE(takeAnswer(bytes, put));
    ASSERT_TRUE(takeAnswer(bytes, get));
    EXPECT_EQ(statusLine(put.head), "HTTP/1.1 200 OK");
    EXPECT_EQ(statusLine(get.head), "HTTP/1.1 200 OK");
    EXPECT_EQ(get.body, "hello world");
    EXPECT_NE(get.head.find("\r\nLast-Modified: "), std::string::npos);
    EXPECT_FALSE(client.closedByServer());

    const std::size_t field = get.head.find("Last-Modified: ");
    ASSERT_NE(field, std::string::npos);
    // 15 is the length of "Last-Modified: ", and a date such as "Tue, 05 Mar 2024 12:34:56 GMT"
    // has 29 characters.
    const std::string since = get.head.substr(field + 15, 29);
    // What the client has received keeps growing, so the length so far is noted to cut the first
    // two answers off the next result.
    const std::size_t before = client.receive("", std::chrono::milliseconds(0)).size();
    // The file's own date is sent back. A file changed at exactly that time counts as not modified
    // since.
    client.send("GET /chunked.txt HTTP/1.1\r\nHost: x\r\nIf-Modified-Since: " + since + "\r\n\r\n");
    std::string next = client.receive("Not Modified\r\n", std::chrono::seconds(10)).substr(before);
    EXPECT_EQ(statusLine(next), "HTTP/1.1 304 Not Modified");
}

TEST(WebDAVServer, DeleteAndMkcolAnswerAsClientsExpect)
{
    BaseAutoreleasePool pool;
    DAVSite site;
    ASSERT_TRUE(site.started);
    PathChanges changes(site.root.path());
    // The steps build on each other and cannot be reordered: the second DELETE finds nothing
    // because the first one worked, and "/made" exists only from its first MKCOL on. Through the
    // link, DELETE is answered 404 but MKCOL 403.
    const struct {
        const char* method;
        const char* path;
        const char* status;
    } steps[] = {
        {"DELETE", "/a.txt", "HTTP/1.1 204 No Content"},
        {"DELETE", "/a.txt", "HTTP/1.1 404 Not Found"},
        {"DELETE", "/sub", "HTTP/1.1 500 Internal Server Error"},  // not empty
        {"DELETE", "/", "HTTP/1.1 403 Forbidden"},
        {"DELETE", "/out/secret.txt", "HTTP/1.1 404 Not Found"},
        {"MKCOL", "/made", "HTTP/1.1 201 Created"},
        {"MKCOL", "/made", "HTTP/1.1 201 Created"},  // a folder already there
        {"MKCOL", "/sub", "HTTP/1.1 201 Created"},
        {"MKCOL", "/sub/inner.txt", "HTTP/1.1 405 Method Not Allowed"},  // a file is in the way
        {"MKCOL", "/none/deeper", "HTTP/1.1 403 Forbidden"},
        {"MKCOL", "/out/inside", "HTTP/1.1 403 Forbidden"},
        {"UNLOCK", "/made", "HTTP/1.1 204 No Content"},
        {"COPY", "/made", "HTTP/1.1 404 Not Found"},
        {"POST", "/made", "HTTP/1.1 404 Not Found"},
    };
    for (const auto& s : steps) {
        HTTPAnswer answer = site.ask(request(s.method, s.path));
        EXPECT_EQ(statusLine(answer.head), s.status) << s.method << " " << s.path;
        // Refusals and the 204 answers carry the zero length too, so a client on a kept connection
        // knows where the answer ends.
        EXPECT_NE(answer.head.find("\r\nContent-Length: 0\r\n"), std::string::npos) << s.method << " " << s.path;
    }
    // The refusal says what the file allows instead.
    HTTPAnswer onFile = site.ask(request("MKCOL", "/sub/inner.txt"));
    // The list that OPTIONS announces, with MKCOL left out.
    EXPECT_NE(onFile.head.find("\r\nAllow: OPTIONS, PROPFIND, GET, PUT, HEAD, DELETE, COPY, MOVE, LOCK, UNLOCK, "
                               "PROPPATCH, POST\r\n"),
              std::string::npos)
        << onFile.head;
    EXPECT_EQ(site.read("sub/inner.txt"), "inner");
    // A path that decodes to one above the root is refused as it is read.
    EXPECT_EQ(statusLine(site.ask(request("MKCOL", "/%2e%2e/above")).head), "HTTP/1.1 403 Forbidden");
    // "%2e%2e" decodes to "..", so this is where the folder would have been made.
    EXPECT_FALSE(fs::exists(fs::path(site.root.path()).parent_path() / "above"));
    EXPECT_FALSE(fs::exists(site.root.file("a.txt")));
    EXPECT_TRUE(fs::is_directory(site.root.file("made")));
    EXPECT_TRUE(fs::exists(site.root.file("sub/inner.txt")));
    EXPECT_TRUE(fs::exists(site.outside.file("secret.txt")));
    EXPECT_FALSE(fs::exists(site.outside.file("inside")));
    ASSERT_TRUE(changes.await(2));
    // Two changes for all those requests: event 2 for the removed file and 1 for the new folder. A
    // refused step posts nothing, and neither does MKCOL on a folder that is already there.
    EXPECT_EQ(changes.changes, (std::vector<std::string> {"2 " + site.root.file("a.txt"),
                                                          "1 " + site.root.file("made")}));
}

TEST(WebDAVServer, MoveStaysInsideTheRootAndReplacesOnlyWhenAllowed)
{
    BaseAutoreleasePool pool;
    DAVSite site;
    ASSERT_TRUE(site.started);
    writeFileBelow(site.root, "keep.txt", "keep");
    const std::string host = "127.0.0.1:" + std::to_string(site.port);
    // The rows depend on each other: "/b.txt" exists through the first move, must survive the
    // refused second one, and leaves with the third. "/keep.txt" has to outlast each refusal until
    // the last row moves it.
    const struct {
        const char* source;
        // A string and not a literal, because the absolute form contains the port, known only at
        // run time.
        std::string destination;
        // Null sends no "Overwrite" header.
        const char* overwrite;
        const char* status;
    } moves[] = {
        {"/a.txt", "http://" + host + "/b.txt", nullptr, "HTTP/1.1 200 OK"},
        {"/b.txt", "/keep.txt", "F", "HTTP/1.1 412 Precondition Failed"},
        {"/b.txt", "/sub/my%20b.txt", nullptr, "HTTP/1.1 200 OK"},
        {"/keep.txt", "/../keep.txt", nullptr, "HTTP/1.1 403 Forbidden"},
        {"/keep.txt", "/out/keep.txt", nullptr, "HTTP/1.1 403 Forbidden"},
        {"/keep.txt", "http://elsewhere/%2e%2e/%2e%2e/keep.txt", nullptr, "HTTP/1.1 403 Forbidden"},
        {"/sub", "/", nullptr, "HTTP/1.1 403 Forbidden"},
        {"/", "/moved", nullptr, "HTTP/1.1 403 Forbidden"},
        {"/missing.txt", "/x.txt", nullptr, "HTTP/1.1 404 Not Found"},
        {"/keep.txt", "/nowhere/keep.txt", nullptr, "HTTP/1.1 409 Conflict"},
        {"/keep.txt", "/sub/inner.txt", "T", "HTTP/1.1 200 OK"},
    };
    for (const auto& m : moves) {
        std::string headers = "Destination: " + m.destination + "\r\n";
        if (m.overwrite)
            headers += std::string("Overwrite: ") + m.overwrite + "\r\n";
        HTTPAnswer answer = site.ask(request("MOVE", m.source, headers));
        EXPECT_EQ(statusLine(answer.head), m.status) << m.source << " -> " << m.destination;
    }
    // The "%20" of the destination was decoded to a space.
    EXPECT_EQ(site.read("sub/my b.txt"), "alpha");
    EXPECT_EQ(site.read("sub/inner.txt"), "keep");
    EXPECT_FALSE(fs::exists(site.root.file("keep.txt")));
    EXPECT_EQ(readWholeFile(site.outside.file("secret.txt")), "secret");
    // The refused moves through the link left nothing behind outside the root.
    EXPECT_EQ(site.outside.entries(), std::vector<std::string> {"secret.txt"});
}

TEST(WebDAVServer, LockAndProppatchAnswerWithoutRecordingAnything)
{
    BaseAutoreleasePool pool;
    DAVSite site;
    ASSERT_TRUE(site.started);
    const std::string lockBody = "<?xml version=\"1.0\"?><lockinfo xmlns=\"DAV:\"><lockscope><exclusive/></lockscope>"
                                 "<locktype><write/></locktype></lockinfo>";
    HTTPAnswer first = site.ask(request("LOCK", "/a.txt", "", lockBody));
    // The same file again, with no UNLOCK between: a recorded exclusive lock would refuse this
    // one.
    HTTPAnswer second = site.ask(request("LOCK", "/a.txt", "", lockBody));
    EXPECT_EQ(statusLine(first.head), "HTTP/1.1 201 Created");
    EXPECT_TRUE(wellFormed(first.body)) << first.body;
    const std::string token = std::string("\r\nLock-Token: ") + HTTPResponseDAV::kLockToken + "\r\n";
    EXPECT_NE(first.head.find(token), std::string::npos);
    EXPECT_NE(second.head.find(token), std::string::npos);
    EXPECT_NE(first.body.find("<D:timeout>Second-600</D:timeout>"), std::string::npos);
    // The line break and the indentation belong to the answer's text, so changing its layout
    // breaks this check.
    EXPECT_NE(first.body.find(std::string("<D:locktoken>\n                <D:href>") + HTTPResponseDAV::kLockToken),
              std::string::npos);
    // The length of a UUID as text: 32 hex digits and 4 hyphens.
    EXPECT_EQ(std::string(HTTPResponseDAV::kLockToken).size(), 36u);
    // Locking a name that does not exist does not create it.
    EXPECT_EQ(statusLine(site.ask(request("LOCK", "/missing.txt", "", lockBody)).head), "HTTP/1.1 404 Not Found");

    HTTPAnswer patch = site.ask(request("PROPPATCH", "/a.txt", "", "<propertyupdate xmlns=\"DAV:\"/>"));
    EXPECT_EQ(statusLine(patch.head), "HTTP/1.1 207 Multi-status");
    EXPECT_TRUE(wellFormed(patch.body));
    // The body sets no property, and the answer still reports success. Its elements use the prefix
    // "a:", unlike the "D:" of PROPFIND.
    EXPECT_NE(patch.body.find("<a:status>HTTP/1.1 200 OK</a:status>"), std::string::npos);
}

TEST(WebDAVServer, CadaverListsGetsPutsMovesAndDeletes)
{
    BaseAutoreleasePool pool;
    REQUIRE_TOOL("/usr/bin/cadaver");
    DAVSite site;
    ASSERT_TRUE(site.started);
    // Serves as cadaver's home and as its local folder, so what it uploads and fetches stays apart
    // from the site.
    TemporaryFolder local;
    writeFileBelow(local, "upload.txt", "uploaded by cadaver");
    // cadaver reads its commands from standard input; HOME keeps it away
    // from the user's own settings.
    const std::string script = "lcd " + local.path() + "\nls\nput upload.txt\nget a.txt fetched.txt\nmkcol folder\n"
                               "move upload.txt folder/upload.txt\nmove a.txt renamed.txt\ndelete sub/inner.txt\n"
                               "rmcol sub\nls folder\nquit\n";
    // env sets the home for this one run, and timeout ends a client that hangs after 20 seconds
    // with an exit code other than 0, which the next check reports.
    CurlResult run = runProgram("/usr/bin/env", {"env", "HOME=" + local.path(), "/usr/bin/timeout", "20",
                                                 "/usr/bin/cadaver", site.url("/")},
                                script, true);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("a.txt"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("sub"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(".Strell.db"), std::string::npos) << run.output;
    EXPECT_EQ(readWholeFile(local.file("fetched.txt")), "alpha");
    EXPECT_EQ(site.read("folder/upload.txt"), "uploaded by cadaver");
    EXPECT_EQ(site.read("renamed.txt"), "alpha");
    EXPECT_FALSE(fs::exists(site.root.file("a.txt")));
    EXPECT_FALSE(fs::exists(site.root.file("sub")));
    // The complete list of the root: no staging file is left, the link is still there, and so is
    // the database, which the listing did not show.
    EXPECT_EQ(site.root.entries(), (std::vector<std::string> {".Strell.db", "folder", "out", "renamed.txt"}));
}

}  // namespace
