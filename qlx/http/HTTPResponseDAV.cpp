/*
 * Serves WebDAV requests for the files under the server's root. The dispatcher checks the digest
 * and picks a handler by method; the handler maps the request path to a place, does its work and
 * sends the answer. XML bodies are gathered in memory under a small limit, while a PUT body stays
 * on the connection until its handler copies it to the file. bodyPending_ ties these together: as
 * long as it is set, unread bytes lie on the connection, so an answer must close it. Changes to
 * the files are posted to the main event loop once they are done.
 */
#include "qlx/http/HTTPResponseDAV.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include <tinyxml.h>

#include "platform/posix/DirectoryHandle.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/files/BaseFile.h"
#include "qlx/http/HTTPBodyReader.h"
#include "qlx/http/HTTPRequestPath.h"
#include "qlx/http/HTTPText.h"
#include "qlx/http/WebServer.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/net/IODriverAbstract.h"
#include "qlx/xml/XMLWriter.h"
#include "qlx/xml/XML_Wrapper.h"

namespace {

constexpr uint32_t kCopyBlockLength = 65536;
// The synchronisation state of a synchronised folder is nobody's document.
constexpr std::string_view kSyncDatabaseName = ".Strell.db";

// Feeds the "Allow" header only. The dispatcher compares names on its own, so a new method has to
// be added in both places.
const char* const kAllowedMethods[] = {"OPTIONS", "PROPFIND", "GET", "PUT",   "HEAD",      "DELETE", "COPY",
                                       "MOVE",    "LOCK",     "UNLOCK", "MKCOL", "PROPPATCH", "POST"};

// A listing answer holds about this many bytes per entry.
constexpr std::size_t kListingBytesPerEntry = 1024;
// The longest piece of a body handed to one write.
constexpr std::size_t kWriteBlockLength = std::size_t {1} << 30;

// Uses the prefix "ns0", which handlePropfind declares on the outermost element, so it works only
// inside that document.
void addDateProperty(XMLWriter& xml, std::string_view name, int64_t seconds)
{
    xml.openElement(name);
    xml.addAttribute("ns0:dt", "dateTime.rfc1123");
    xml.addText(BaseDate::stringFromTimestamp(seconds, 1)->view());
    xml.closeElement();
}

void addLockEntry(XMLWriter& xml, std::string_view scope)
{
    xml.openElement("D:lockentry");
    xml.openElement("D:lockscope");
    xml.addEmptyElement(scope);
    xml.closeElement();
    xml.openElement("D:locktype");
    xml.addEmptyElement("D:write");
    xml.closeElement();
    xml.closeElement();
}

}  // namespace

// ---- reading requests ---------------------------------------------------------------

void HTTPResponseDAV::prepareHeaders()
{
    HTTPResponseAbstract::prepareHeaders();
    // The method is known by now, and it decides the limit: a PUT may be as long as the server
    // allows, while any other body is held in memory and kept to the XML limit.
    if (!leavesBodyToHandler())
        maximumBodyLength_ = kMaximumXMLBodyLength;
    else if (server_)
        maximumBodyLength_ = server_->maximumBodyLength();
    else
        maximumBodyLength_ = kDefaultMaximumBodyLength;
}

// True for PUT alone, whose body is streamed to the file by receiveBody instead of being collected
// first. Without a method it is false, which selects the smaller limit.
bool HTTPResponseDAV::leavesBodyToHandler()
{
    return method_ && method_->view() == "PUT";
}

// ---- the dispatcher -------------------------------------------------------------------

void HTTPResponseDAV::handleRequest()
{
    // A missing method becomes an empty name, which matches no branch and ends in the 404.
    const std::string_view method = method_ ? method_->view() : std::string_view();
    // Answered ahead of the digest check, so a client can ask for the methods before it has
    // credentials.
    if (method == "OPTIONS") {
        handleOptions();
        return;
    }
    if (server_ && server_->authenticationEnabled() && !checkDigest()) {
        // The refused request's body has not been read. On a kept connection its bytes would be
        // taken for the next request.
        if (bodyPending_)
            closeAfterAnswer();
        sendDigestChallenge();
        return;
    }
    // Names are compared exactly, case included, and a method without a branch gets 404.
    if (method == "PROPFIND")
        handlePropfind();
    else if (method == "GET" || method == "HEAD")
        handleGet();
    else if (method == "PUT")
        handlePut();
    else if (method == "LOCK")
        handleLock();
    else if (method == "DELETE")
        handleDelete();
    else if (method == "MKCOL")
        handleMkcol();
    else if (method == "MOVE")
        handleMove();
    else if (method == "PROPPATCH")
        handleProppatch();
    else if (method == "UNLOCK")
        sendEmptyAnswer(204);
    else
        sendEmptyAnswer(404);
}

BaseTypedArray<BaseString>* HTTPResponseDAV::allowedMethods()
{
    // Built on first use and then shared by all responders, which run on threads of their own, so
    // callers must only read the list.
    static std::atomic<BaseTypedArray<BaseString>*> methods {nullptr};
    return createSingleton(methods, [] {
        auto* list = new BaseTypedArray<BaseString>();
        list->initWithCStrings(kAllowedMethods, sizeof kAllowedMethods / sizeof kAllowedMethods[0]);
        return list;
    });
}

// Joins the method names with ", ", leaving out the one given; handleMkcol uses that to drop MKCOL
// where it cannot apply. Null keeps them all.
BaseString* HTTPResponseDAV::allowedMethodsText(const char* except)
{
    auto* allow = new (0) BaseString(128u);
    BaseTypedArray<BaseString>* methods = allowedMethods();
    for (uint32_t i = 0; i < methods->count(); ++i) {
        BaseString* method = methods->objectAtIndex(i);
        if (except && method->view() == except)
            continue;
        // Tests the text and not the index, so leaving out the first method does not produce a
        // leading comma.
        if (!allow->isEmpty())
            allow->appendBytes(", ");
        allow->appendString(method);
    }
    return allow;
}

// Handlers run on the connection's thread, so the news goes through the main loop's queue and is
// not delivered from here. Call it only after the change has succeeded.
void HTTPResponseDAV::postPathDidChange(BaseString* path, int event)
{
    auto* data = new (0) BaseDictionary();
    data->setObjectForCStringKey(BaseString::stringWithFormat("%i", event), kPathDidChangeEventType);
    data->setObjectForCStringKey(path, kPathDidChangePath);
    BaseEventLoop::mainLoop()->postMessage(BaseString::stringWithCString(kPathDidChange), data, nullptr, 0);
}

// ---- answers -----------------------------------------------------------------------------

void HTTPResponseDAV::sendEmptyAnswer(int32_t code)
{
    // Covers every handler that refuses before reading the body: the rest of it cannot be told
    // from a new request, so the connection ends with this answer.
    if (bodyPending_)
        closeAfterAnswer();
    statusCode_ = code;
    // An explicit zero tells the client of a kept connection that the answer ends with its header
    // block.
    contentLength_ = 0;
    (void)sendHeaders();  // a failed write closes the connection
}

void HTTPResponseDAV::sendXMLAnswer(int32_t code, std::string_view text)
{
    statusCode_ = code;
    // Set before the HEAD case, so that answer announces the length the body would have had.
    contentLength_ = static_cast<int64_t>(text.size());
    setContentType(mimeTypeForExtension(BaseString::fromLiteral("xml")));
    // A failed write closes the connection, which ends the exchange.
    if (isHeadRequest()) {
        (void)sendHeaders();
        return;
    }
    // A short answer leaves in one piece with its header block; a long one
    // follows it, without being copied into it first.
    if (text.size() <= static_cast<std::size_t>(kSmallFileLength)) {
        (void)sendHeadersWithBody(text.data(), static_cast<uint32_t>(text.size()));
        return;
    }
    if (!sendHeaders())
        return;
    // writeBytes takes a 32-bit count, so a long text goes out in pieces of at most 1 GiB: 2.5 GiB
    // leaves as 1, 1 and 0.5. Only the view moves forward; the text itself is not copied.
    while (!text.empty()) {
        const std::size_t count = std::min(text.size(), kWriteBlockLength);
        if (!writeBytes(text.data(), static_cast<uint32_t>(count)))
            return;
        text.remove_prefix(count);
    }
}

// Gives the request's body as text, from the connection when it is chunked and from memory
// otherwise; without a body the text is left as it was. On false the answer has already been sent,
// so the caller must simply return.
bool HTTPResponseDAV::readRequestText(std::string& text)
{
    if (bodyPending_) {
        // A chunked body, bounded by the body limit like any other.
        auto* buffer = new (0) BaseBuffer(4096u);
        if (!readChunkedBody(buffer)) {
            sendEmptyAnswer(400);
            return false;
        }
        text.assign(buffer->bytes(), buffer->length());
    } else if (body_) {
        text.assign(body_->bytes(), body_->length());
    }
    return true;
}

// ---- OPTIONS, LOCK, PROPPATCH -----------------------------------------------------------

void HTTPResponseDAV::handleOptions()
{
    setHeader(allowedMethodsText(nullptr), BaseString::fromLiteral("Allow"));
    // setHeader takes the value first and the name second, so these lines send "MS-Author-Via:
    // DAV" and "DAV: 1,2".
    setHeader("DAV", "MS-Author-Via");
    setHeader("1,2", "DAV");
    sendEmptyAnswer(200);
}

void HTTPResponseDAV::handleLock()
{
    // The text is not used, but reading it takes a chunked body off the connection, which can then
    // serve the next request.
    std::string request;
    if (!readRequestText(request))
        return;
    if (!fileForPath(nullptr)) {
        sendEmptyAnswer(404);
        return;
    }
    XML_Wrapper xml;
    TiXmlElement* root = xml.elementForPath("D:prop", 0, true, nullptr);
    root->SetAttribute("xmlns:D", "DAV:");
    // The dotted path names nested elements, and the inner one comes back as the parent for what
    // follows.
    TiXmlElement* lock = xml.elementForPath("D:lockdiscovery.D:activelock", 0, true, root);
    xml.elementForPath("D:lockscope.D:exclusive", 0, true, lock);
    xml.elementForPath("D:locktype.D:write", 0, true, lock);
    xml.setText("D:depth", 0, "0", lock);
    xml.setText("D:timeout", 0, "Second-600", lock);
    xml.elementForPath("D:owner", 0, true, lock);
    xml.setText("D:locktoken.D:href", 0, kLockToken, lock);
    // The header and the D:locktoken element must name the same token, so both use the one
    // constant.
    setHeader(kLockToken, "Lock-Token");
    sendXMLAnswer(201, xml.printDocument()->view());
}

void HTTPResponseDAV::handleProppatch()
{
    // Read only to clear a chunked body from the connection; the answer does not depend on it.
    std::string request;
    if (!readRequestText(request))
        return;
    XML_Wrapper xml;
    TiXmlElement* root = xml.elementForPath("a:multistatus", 0, true, nullptr);
    root->SetAttribute("xmlns:a", "DAV:");
    root->SetAttribute("xmlns:b", "urn:schemas-microsoft-com:");
    xml.setText("a:status", 0, "HTTP/1.1 200 OK", root);
    sendXMLAnswer(207, xml.printDocument()->view());
}

// ---- PROPFIND ----------------------------------------------------------------------------

void HTTPResponseDAV::handlePropfind()
{
    std::string request;
    if (!readRequestText(request))
        return;
    // fileForPath comes first for its side effect too: it adds the final "/" to the request path
    // of a folder, and the hrefs below are built on that.
    BaseString* place = fileForPath(nullptr) ? fullPathForPath(nullptr) : nullptr;
    struct stat status;
    // Follows links, so a link inside the root is described as what it leads to. A target that
    // vanished since the lookup gives 404.
    if (!place || ::stat(place->cString(), &status) != 0) {
        sendEmptyAnswer(404);
        return;
    }
    // A request for every property asks for what a request without a body
    // gets.
    const std::string* body = request.empty() || request.find("allprop") != std::string::npos ? nullptr : &request;
    // Only "Depth: 1" lists a folder's entries; any other depth, "infinity"
    // included, describes the target alone, so no request walks a tree.
    const BaseString* depth = headerValue("depth");
    const bool listsEntries = depth && depth->view() == "1" && S_ISDIR(status.st_mode);

    XMLWriter xml;
    xml.openElement("D:multistatus");
    // The prefixes declared here serve the whole document, including the date attributes added far
    // below.
    xml.addAttribute("xmlns:D", "DAV:");
    xml.addAttribute("xmlns:ns0", "urn:uuid:c2f41010-65b3-11d1-a29f-00aa00c14882/");
    xml.addAttribute("xmlns:ns1", "urn:schemas-microsoft-com:");
    // Drops the final "/" before taking the last part: "/docs/" becomes "/docs" and then "docs".
    // The root is only one character long and is left alone.
    BaseString* name = (path_->length() > 1 && path_->hasSuffix("/")
                            ? new (0) BaseString(path_->bytes(), static_cast<int>(path_->length() - 1))
                            : path_)
                           ->lastPathComponent(1);
    describePath(xml, path_->stringByAddingPathEscapes()->view(), name, &status, body);
    if (listsEntries)
        describeEntries(xml, place, body);
    xml.closeElement();
    sendXMLAnswer(207, xml.text());
}

void HTTPResponseDAV::describeEntries(XMLWriter& xml, BaseString* place, const std::string* body)
{
    // The folder is judged where it is once open, so one swapped for a link
    // out of the root after the request path was checked lists nothing.
    DirectoryHandle folder = DirectoryHandle::open(place->cString());
    // Returning here leaves a valid answer that describes the folder itself without any entries.
    if (!folder.isValid() || !HTTPRequestPath::isOpenFolderInsideRoot(server_->rootPath(), folder.descriptor()))
        return;
    const std::vector<std::string> entries = folder.entryNames();
    // Reserves once for the expected size, so 100 entries ask for 102400 more bytes up front
    // instead of growing the text again and again.
    xml.reserve(xml.text().size() + entries.size() * kListingBytesPerEntry);
    // The request path of a folder ends with "/": each href is it and the
    // entry's name, escaped.
    std::string href(path_->stringByAddingPathEscapes()->view());
    // One string serves every entry. For "/docs/" the length is 6; each round cuts back to 6 and
    // appends a name, giving "/docs/a.txt".
    const std::size_t folderHrefLength = href.size();
    for (const std::string& entry : entries) {
        if (entry == "." || entry == ".." || entry == kSyncDatabaseName)
            continue;
        // Listed composed, like every folder listing of the files area.
        BaseString* name = BaseFile::normalizePathNFC(new (0) BaseString(entry.data(), static_cast<int>(entry.size())));
        struct stat status;
        // Looks the name up relative to the open folder, so a change to the folder's path in the
        // meantime has no effect. Links are not followed here, because where they lead must be
        // checked first.
        bool found = ::fstatat(folder.descriptor(), name->cString(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        if (found && S_ISLNK(status.st_mode)) {
            // A link is what it leads to, as long as that lies inside the
            // root.
            BaseString* target = fullPathForPath(path_->stringByAppendingPathComponent(name));
            // The target is null when the link leaves the root; the entry is then reported as
            // missing instead of describing what lies outside.
            found = target && ::stat(target->cString(), &status) == 0;
        }
        // Only files and folders are served; anything else is missing.
        found = found && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode));
        href.resize(folderHrefLength);
        href += name->stringByAddingPathEscapes()->view();
        describePath(xml, href, name, found ? &status : nullptr, body);
    }
}

void HTTPResponseDAV::describePath(XMLWriter& xml, std::string_view href, BaseString* name,
                                   const struct stat* status, const std::string* body)
{
    xml.openElement("D:response");
    xml.addTextElement("D:href", href);
    xml.openElement("D:propstat");
    xml.openElement("D:prop");
    // Without a status the property element stays empty and the entry's own status says 404, while
    // the answer as a whole is still 207.
    if (status)
        describeProperties(xml, name, *status, body);
    // D:status belongs beside D:prop within D:propstat, so D:prop has to be closed before it is
    // written.
    xml.closeElement();
    xml.addTextElement("D:status", status ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found");
    xml.closeElement();
    xml.closeElement();
}

void HTTPResponseDAV::describeProperties(XMLWriter& xml, BaseString* name, const struct stat& status,
                                         const std::string* body)
{
    // The body is searched as plain text, so the client's choice of namespace prefix does not
    // matter. Without a body, wanted says yes and bodyAsks says no, which keeps the rarer
    // properties out of a general answer.
    auto wanted = [body](const char* selector) { return !body || body->find(selector) != std::string::npos; };
    auto bodyAsks = [body](const char* selector) { return body && body->find(selector) != std::string::npos; };
    const bool folder = S_ISDIR(status.st_mode);

    // The colon keeps "D:displayname" from counting as a request for the name, since ":name" does
    // not occur in it.
    if (wanted(":name"))
        xml.addTextElement("D:name", name->view());
    if (wanted(":displayname"))
        xml.addTextElement("D:displayname", name->view());
    if (wanted("ishidden"))
        xml.addTextElement("D:ishidden", "0");
    if (wanted("getcontenttype")) {
        std::string_view type = "httpd/unix-directory";
        if (!folder) {
            type = mimeTypeForExtension(name->pathExtension())->view();
            // Leaves the bare type: "text/html; charset=UTF-8" becomes "text/html". When the
            // suffix is absent, find returns npos and the whole type is kept.
            type = type.substr(0, type.find("; charset=UTF-8"));
        }
        xml.addTextElement("D:getcontenttype", type);
    }
    if (wanted("getcontentlanguage"))
        xml.addTextElement("D:getcontentlanguage", "en");
    if (!body) {
        xml.openElement("D:supportedlock");
        addLockEntry(xml, "D:exclusive");
        addLockEntry(xml, "D:shared");
        xml.closeElement();
    }
    if (wanted("isreadonly"))
        xml.addTextElement("D:isreadonly", "0");
    if (wanted("getlastmodified"))
        addDateProperty(xml, "D:getlastmodified", status.st_mtime);
    if (bodyAsks("creationdate"))
        addDateProperty(xml, "D:creationdate", status.st_ctime);
    if (bodyAsks("lastaccessed"))
        addDateProperty(xml, "D:lastaccessed", status.st_atime);
    if (wanted("getcontentlength"))
        xml.addTextElement("D:getcontentlength", std::to_string(folder ? 0 : static_cast<long long>(status.st_size)));
    // The D:collection element is what marks a folder; a file gets the element empty.
    if (wanted("resourcetype")) {
        xml.openElement("D:resourcetype");
        if (folder)
            xml.addEmptyElement("D:collection");
        xml.closeElement();
    }
    if (bodyAsks("quota-available-bytes"))
        xml.addTextElement("D:quota-available-bytes", "2147483647");
    if (bodyAsks("quota-used-bytes"))
        xml.addTextElement("D:quota-used-bytes", "1048576");
    // The closing "/>" limits this to an empty element such as "<D:quota/>", so the longer quota
    // names do not trigger it.
    if (bodyAsks("quota/>"))
        xml.addEmptyElement("D:quota");
    if (bodyAsks("quotaused"))
        xml.addEmptyElement("D:quotaused");
}

// ---- GET and HEAD ---------------------------------------------------------------------------

void HTTPResponseDAV::handleGet()
{
    BaseFile* file = fileForPath(nullptr);
    if (!file || file->isDirectory()) {
        sendEmptyAnswer(404);
        return;
    }
    // Cut to whole seconds, as HTTP dates carry no fractions. A file changed at 100.7 would
    // otherwise look newer than the date 100 the client was given for it.
    const int64_t modified = static_cast<int64_t>(file->modificationDate()->seconds());
    // Set before the comparison, so the 304 carries the date as well.
    setHeader(BaseDate::stringFromTimestamp(modified, 1), BaseString::fromLiteral("Last-Modified"));
    if (BaseString* since = headerValue("if-modified-since")) {
        auto* date = new (0) BaseDate(0.0);
        // A date that cannot be parsed is ignored and the file is sent in full; a date equal to
        // the file's counts as unchanged.
        if (date->parseString(since->cString()) && static_cast<int64_t>(date->seconds()) >= modified) {
            sendEmptyAnswer(304);
            return;
        }
    }
    sendFileContent(file, mimeTypeForExtension(path_->pathExtension()));
}

// ---- PUT ----------------------------------------------------------------------------------------

void HTTPResponseDAV::handlePut()
{
    BaseString* full = fullPathForPath(nullptr);
    // A path ending in "/" names a folder, which cannot be written as a file.
    if (!full || path_->hasSuffix("/")) {
        sendEmptyAnswer(403);
        return;
    }
    auto* file = new (0) BaseFile(full, BaseFileModeAny);
    const bool announcesBody = bodyReader_ || headerValue("transfer-encoding") ||
                               headerValue("x-expected-entity-length") || headerValue("content-length");
    if (file->isDirectory()) {
        sendEmptyAnswer(announcesBody ? 404 : 403);
        return;
    }
    // Decided before writing starts, because after the commit the file exists in either case. Only
    // a new file without an announced body gives 201.
    const int32_t status = file->exists() || announcesBody ? 200 : 201;
    if (!file->beginStagedWrite(false)) {
        sendEmptyAnswer(file->exists() ? 404 : 409);  // no parent folder: a conflict
        return;
    }
    int32_t failure = receiveBody(file);
    // The commit is what puts the new content in place, so it happens only after the whole body
    // has arrived; a failed transfer discards the staged data instead.
    if (!failure && !file->commitStagedWrite())
        failure = 500;
    if (failure) {
        (void)file->discardStagedWrite();
        // The transfer may have failed because the client went away, and then nobody is left to
        // answer.
        if (connection_->isConnected())
            sendEmptyAnswer(failure);
        return;
    }
    postPathDidChange(full, kPathCreated);
    sendEmptyAnswer(status);
}

// Copies the request's body into the file and returns 0, or the status code that explains the
// failure. It sends nothing itself, so that handlePut can discard the staged data first.
int32_t HTTPResponseDAV::receiveBody(BaseFile* file)
{
    // Looked at before any length, so a chunked body is read by its chunks even if a length is
    // announced too. An encoding other than chunked cannot be delimited here and is refused.
    if (const BaseString* encoding = headerValue("transfer-encoding")) {
        if (!HTTPText::equalsIgnoringCase(encoding->view(), "chunked"))
            return 400;
        return readChunkedBody(file) ? 0 : 400;
    }
    HTTPBodyReader* reader = bodyReader_;
    int64_t expected = 0;
    if (!reader && headerValue("x-expected-entity-length")) {
        // A length announced only in this header still frames the body.
        if (!HTTPText::parseLength(headerValue("x-expected-entity-length")->view(), expected))
            return 400;
        // This length is parsed here, so the body limit has to be applied here as well, before a
        // reader is made for it.
        if (expected > maximumBodyLength_)
            return 413;
        if (expected > 0) {
            // Gives a client that waits for "100 Continue" its permission before the first read,
            // which would otherwise wait for bytes that are not coming.
            willReadBody(expected);
            reader = new (0) HTTPBodyReader(connection_, expected, waitLimit(), newBodyPace());
            // From here on the bytes count as unread, so a failure below closes the connection
            // with its answer.
            bodyPending_ = true;
        }
    }
    if (!reader)
        return 0;
    // The body passes through this one block, so memory use does not grow with its length.
    std::string block(kCopyBlockLength, '\0');
    for (;;) {
        // read takes the room in the block and gives back the bytes it delivered, so the count
        // must be set anew each round.
        uint32_t count = kCopyBlockLength;
        if (!reader->read(block.data(), count))
            break;
        if (!file->write(block.data(), count))
            return 500;
    }
    // read returns false both at the end and on failure; only the bytes still owed tell them
    // apart. Running out of time gives 408, a connection that ended early 400.
    if (reader->remaining() != 0)
        return reader->timedOut() ? 408 : 400;
    // The body has been consumed to its last byte, so the connection may be kept for another
    // request.
    bodyPending_ = false;
    return 0;
}

// ---- DELETE, MKCOL, MOVE --------------------------------------------------------------------

void HTTPResponseDAV::handleDelete()
{
    BaseFile* file = fileForPath(nullptr);
    if (!file) {
        sendEmptyAnswer(404);
        return;
    }
    if (path_->view() == "/") {
        sendEmptyAnswer(403);  // the shared folder itself stays
        return;
    }
    if (!file->remove(0)) {
        sendEmptyAnswer(423);
        return;
    }
    postPathDidChange(file->path(), kPathRemoved);
    sendEmptyAnswer(204);
}

void HTTPResponseDAV::handleMkcol()
{
    BaseString* full = fullPathForPath(nullptr);
    if (!full) {
        sendEmptyAnswer(403);
        return;
    }
    auto* existing = new (0) BaseFile(full, BaseFileModeAny);
    if (existing->isRegularFile()) {
        // A file is there, so no collection will be: that is no success.
        setHeader(allowedMethodsText("MKCOL"), BaseString::fromLiteral("Allow"));
        sendEmptyAnswer(405);
        return;
    }
    // A folder that is already there is answered like a new one, but no change is posted because
    // nothing changed.
    if (!existing->isDirectory()) {
        if (!BaseFile::createDirectoryAtPath(full, false)) {
            sendEmptyAnswer(403);
            return;
        }
        postPathDidChange(full, kPathCreated);
    }
    sendEmptyAnswer(201);
}

void HTTPResponseDAV::handleMove()
{
    // Starts as a plain bad request; pathFromTarget can replace it with the status that fits its
    // refusal.
    int refusal = 400;
    BaseString* destination = HTTPRequestPath::pathFromTarget(headerValue("destination"), &refusal);
    if (!destination) {
        sendEmptyAnswer(refusal);
        return;
    }
    BaseString* target = fullPathForPath(destination);
    BaseFile* source = fileForPath(nullptr);
    if (!source) {
        // A refused destination takes precedence over a missing source.
        sendEmptyAnswer(target ? 404 : 403);
        return;
    }
    // The root can be neither moved nor replaced. The destination is normalised first, so
    // "/docs/.." is recognised as "/" too.
    if (!target || path_->view() == "/" || HTTPRequestPath::normalizedPath(destination)->view() == "/") {
        sendEmptyAnswer(403);
        return;
    }
    // "Overwrite: F" forbids replacing what is there; the check and the
    // rename are one step, so nothing can slip in between.
    const BaseString* overwrite = headerValue("overwrite");
    const bool mayReplace = !overwrite || !HTTPText::equalsIgnoringCase(overwrite->view(), "F");
    const int renamed = mayReplace ? ::rename(source->path()->cString(), target->cString())
                                   : ::renameat2(AT_FDCWD, source->path()->cString(), AT_FDCWD, target->cString(),
                                                 RENAME_NOREPLACE);
    if (renamed != 0) {
        // errno has to be read before any other call can change it. EEXIST, which the rename
        // without replacing gives for an occupied destination, becomes 412; other failures become
        // 409.
        sendEmptyAnswer(errno == EEXIST ? 412 : 409);
        return;
    }
    // A move is reported as a removal at the old path followed by a creation at the new one; the
    // source object still holds the old path.
    postPathDidChange(source->path(), kPathRemoved);
    postPathDidChange(target, kPathCreated);
    sendEmptyAnswer(200);
}
