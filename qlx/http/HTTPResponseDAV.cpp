#include "qlx/http/HTTPResponseDAV.h"

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include <tinyxml.h>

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
#include "qlx/xml/XML_Wrapper.h"

namespace {

constexpr uint32_t kCopyBlockLength = 65536;
// The synchronisation state of a synchronised folder is nobody's document.
constexpr std::string_view kSyncDatabaseName = ".Strell.db";

const char* const kAllowedMethods[] = {"OPTIONS", "PROPFIND", "GET", "PUT",   "HEAD",      "DELETE", "COPY",
                                       "MOVE",    "LOCK",     "UNLOCK", "MKCOL", "PROPPATCH", "POST"};

void setDateProperty(XML_Wrapper& xml, TiXmlElement* prop, const char* name, const BaseDate* date)
{
    xml.setText(name, 0, BaseDate::stringFromTimestamp(static_cast<int64_t>(date->seconds()), 1), prop);
    xml.elementForPath(name, 0, true, prop)->SetAttribute("ns0:dt", "dateTime.rfc1123");
}

}  // namespace

// ---- reading requests ---------------------------------------------------------------

void HTTPResponseDAV::prepareHeaders()
{
    HTTPResponseAbstract::prepareHeaders();
    if (!leavesBodyToHandler())
        maximumBodyLength_ = kMaximumXMLBodyLength;
    else if (server_)
        maximumBodyLength_ = server_->maximumBodyLength();
    else
        maximumBodyLength_ = kDefaultMaximumBodyLength;
}

bool HTTPResponseDAV::leavesBodyToHandler()
{
    return method_ && method_->view() == "PUT";
}

// ---- the dispatcher -------------------------------------------------------------------

void HTTPResponseDAV::handleRequest()
{
    const std::string_view method = method_ ? method_->view() : std::string_view();
    if (method == "OPTIONS") {
        handleOptions();
        return;
    }
    if (server_ && server_->authenticationEnabled() && !checkDigest()) {
        if (bodyPending_)
            closeAfterAnswer();
        sendDigestChallenge();
        return;
    }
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
    static std::atomic<BaseTypedArray<BaseString>*> methods {nullptr};
    return createSingleton(methods, [] {
        auto* list = new BaseTypedArray<BaseString>();
        list->initWithCStrings(kAllowedMethods, sizeof kAllowedMethods / sizeof kAllowedMethods[0]);
        return list;
    });
}

BaseString* HTTPResponseDAV::allowedMethodsText(const char* except)
{
    auto* allow = new (0) BaseString(128u);
    BaseTypedArray<BaseString>* methods = allowedMethods();
    for (uint32_t i = 0; i < methods->count(); ++i) {
        BaseString* method = methods->objectAtIndex(i);
        if (except && method->view() == except)
            continue;
        if (!allow->isEmpty())
            allow->appendBytes(", ");
        allow->appendString(method);
    }
    return allow;
}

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
    if (bodyPending_)
        closeAfterAnswer();
    statusCode_ = code;
    contentLength_ = 0;
    (void)sendHeaders();  // a failed write closes the connection
}

void HTTPResponseDAV::sendXMLAnswer(int32_t code, const XML_Wrapper& xml)
{
    BaseString* text = xml.printDocument();
    statusCode_ = code;
    contentLength_ = text->length();
    setContentType(mimeTypeForExtension(BaseString::fromLiteral("xml")));
    if (isHeadRequest())
        // A failed write closes the connection, which ends the exchange.
        (void)sendHeaders();
    else
        (void)sendHeadersWithBody(text->bytes(), text->length());
}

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
    setHeader("DAV", "MS-Author-Via");
    setHeader("1,2", "DAV");
    sendEmptyAnswer(200);
}

void HTTPResponseDAV::handleLock()
{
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
    TiXmlElement* lock = xml.elementForPath("D:lockdiscovery.D:activelock", 0, true, root);
    xml.elementForPath("D:lockscope.D:exclusive", 0, true, lock);
    xml.elementForPath("D:locktype.D:write", 0, true, lock);
    xml.setText("D:depth", 0, "0", lock);
    xml.setText("D:timeout", 0, "Second-600", lock);
    xml.elementForPath("D:owner", 0, true, lock);
    xml.setText("D:locktoken.D:href", 0, kLockToken, lock);
    setHeader(kLockToken, "Lock-Token");
    sendXMLAnswer(201, xml);
}

void HTTPResponseDAV::handleProppatch()
{
    std::string request;
    if (!readRequestText(request))
        return;
    XML_Wrapper xml;
    TiXmlElement* root = xml.elementForPath("a:multistatus", 0, true, nullptr);
    root->SetAttribute("xmlns:a", "DAV:");
    root->SetAttribute("xmlns:b", "urn:schemas-microsoft-com:");
    xml.setText("a:status", 0, "HTTP/1.1 200 OK", root);
    sendXMLAnswer(207, xml);
}

// ---- PROPFIND ----------------------------------------------------------------------------

void HTTPResponseDAV::handlePropfind()
{
    std::string request;
    if (!readRequestText(request))
        return;
    BaseFile* target = fileForPath(nullptr);
    if (!target) {
        sendEmptyAnswer(404);
        return;
    }
    // A request for every property asks for what a request without a body
    // gets.
    const std::string* body = request.empty() || request.find("allprop") != std::string::npos ? nullptr : &request;

    XML_Wrapper xml;
    TiXmlElement* root = xml.elementForPath("D:multistatus", 0, true, nullptr);
    root->SetAttribute("xmlns:D", "DAV:");
    root->SetAttribute("xmlns:ns0", "urn:uuid:c2f41010-65b3-11d1-a29f-00aa00c14882/");
    root->SetAttribute("xmlns:ns1", "urn:schemas-microsoft-com:");

    describePath(xml, root, 0, path_, body);
    // Only "Depth: 1" lists a folder's entries; any other depth, "infinity"
    // included, describes the target alone, so no request walks a tree.
    const BaseString* depth = headerValue("depth");
    if (depth && depth->view() == "1" && target->isDirectory()) {
        int index = 1;
        BaseArray* names = target->contentsOfDirectory(0);
        for (uint32_t i = 0; i < names->count(); ++i) {
            auto* name = static_cast<BaseString*>(names->objectAtIndex(i));
            if (name->view() == "." || name->view() == ".." || name->view() == kSyncDatabaseName)
                continue;
            describePath(xml, root, index++, path_->stringByAppendingPathComponent(name), body);
        }
    }
    sendXMLAnswer(207, xml);
}

void HTTPResponseDAV::describePath(XML_Wrapper& xml, TiXmlElement* root, int index, BaseString* path,
                                   const std::string* body)
{
    TiXmlElement* response = xml.elementForPath("D:response", index, true, root);
    xml.setText("D:href", 0, path->stringByAddingPathEscapes(), response);
    TiXmlElement* propstat = xml.elementForPath("D:propstat", 0, true, response);
    TiXmlElement* prop = xml.elementForPath("D:prop", 0, true, propstat);
    BaseFile* item = index == 0 ? fileForPath(nullptr) : fileForPath(path);
    if (!item) {
        xml.setText("D:status", 0, "HTTP/1.1 404 Not Found", propstat);
        return;
    }
    describeProperties(xml, prop, item, path, body);
    xml.setText("D:status", 0, "HTTP/1.1 200 OK", propstat);
}

void HTTPResponseDAV::describeProperties(XML_Wrapper& xml, TiXmlElement* prop, BaseFile* item, BaseString* path,
                                         const std::string* body)
{
    auto wanted = [body](const char* selector) { return !body || body->find(selector) != std::string::npos; };
    auto bodyAsks = [body](const char* selector) { return body && body->find(selector) != std::string::npos; };
    const bool folder = item->isDirectory();
    BaseString* name = (path->hasSuffix("/") && path->length() > 1
                            ? new (0) BaseString(path->bytes(), static_cast<int>(path->length() - 1))
                            : path)
                           ->lastPathComponent(1);

    if (wanted(":name"))
        xml.setText("D:name", 0, name, prop);
    if (wanted(":displayname"))
        xml.setText("D:displayname", 0, name, prop);
    if (wanted("ishidden"))
        xml.setText("D:ishidden", 0, "0", prop);
    if (wanted("getcontenttype")) {
        std::string type = "httpd/unix-directory";
        if (!folder) {
            type = mimeTypeForExtension(name->pathExtension())->cString();
            const std::size_t charset = type.find("; charset=UTF-8");
            if (charset != std::string::npos)
                type.erase(charset);
        }
        xml.setText("D:getcontenttype", 0, type.c_str(), prop);
    }
    if (wanted("getcontentlanguage"))
        xml.setText("D:getcontentlanguage", 0, "en", prop);
    if (!body) {
        TiXmlElement* exclusive = xml.elementForPath("D:supportedlock.D:lockentry", 0, true, prop);
        xml.elementForPath("D:lockscope.D:exclusive", 0, true, exclusive);
        xml.elementForPath("D:locktype.D:write", 0, true, exclusive);
        TiXmlElement* shared = xml.elementForPath("D:supportedlock.D:lockentry", 1, true, prop);
        xml.elementForPath("D:lockscope.D:shared", 0, true, shared);
        xml.elementForPath("D:locktype.D:write", 0, true, shared);
    }
    if (wanted("isreadonly"))
        xml.setText("D:isreadonly", 0, "0", prop);
    if (wanted("getlastmodified"))
        setDateProperty(xml, prop, "D:getlastmodified", item->modificationDate());
    if (bodyAsks("creationdate"))
        setDateProperty(xml, prop, "D:creationdate", item->changeDate());
    if (bodyAsks("lastaccessed"))
        setDateProperty(xml, prop, "D:lastaccessed", item->accessDate());
    if (wanted("getcontentlength"))
        xml.setInteger("D:getcontentlength", 0, folder ? 0 : item->size(), prop);
    if (wanted("resourcetype"))
        xml.elementForPath(folder ? "D:resourcetype.D:collection" : "D:resourcetype", 0, true, prop);
    if (bodyAsks("quota-available-bytes"))
        xml.setInteger("D:quota-available-bytes", 0, 2147483647, prop);
    if (bodyAsks("quota-used-bytes"))
        xml.setInteger("D:quota-used-bytes", 0, 1048576, prop);
    if (bodyAsks("quota/>"))
        xml.elementForPath("D:quota", 0, true, prop);
    if (bodyAsks("quotaused"))
        xml.elementForPath("D:quotaused", 0, true, prop);
}

// ---- GET and HEAD ---------------------------------------------------------------------------

void HTTPResponseDAV::handleGet()
{
    BaseFile* file = fileForPath(nullptr);
    if (!file || file->isDirectory()) {
        sendEmptyAnswer(404);
        return;
    }
    const int64_t modified = static_cast<int64_t>(file->modificationDate()->seconds());
    setHeader(BaseDate::stringFromTimestamp(modified, 1), BaseString::fromLiteral("Last-Modified"));
    if (BaseString* since = headerValue("if-modified-since")) {
        auto* date = new (0) BaseDate(0.0);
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
    const int32_t status = file->exists() || announcesBody ? 200 : 201;
    if (!file->beginStagedWrite(false)) {
        sendEmptyAnswer(file->exists() ? 404 : 409);  // no parent folder: a conflict
        return;
    }
    int32_t failure = receiveBody(file);
    if (!failure && !file->commitStagedWrite())
        failure = 500;
    if (failure) {
        (void)file->discardStagedWrite();
        if (connection_->isConnected())
            sendEmptyAnswer(failure);
        return;
    }
    postPathDidChange(full, kPathCreated);
    sendEmptyAnswer(status);
}

int32_t HTTPResponseDAV::receiveBody(BaseFile* file)
{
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
        if (expected > maximumBodyLength_)
            return 413;
        if (expected > 0) {
            willReadBody(expected);
            reader = new (0) HTTPBodyReader(connection_, expected, waitLimit(), newBodyPace());
            bodyPending_ = true;
        }
    }
    if (!reader)
        return 0;
    std::string block(kCopyBlockLength, '\0');
    for (;;) {
        uint32_t count = kCopyBlockLength;
        if (!reader->read(block.data(), count))
            break;
        if (!file->write(block.data(), count))
            return 500;
    }
    if (reader->remaining() != 0)
        return reader->timedOut() ? 408 : 400;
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
    int refusal = 400;
    BaseString* destination = HTTPRequestPath::pathFromTarget(headerValue("destination"), &refusal);
    if (!destination) {
        sendEmptyAnswer(refusal);
        return;
    }
    BaseString* target = fullPathForPath(destination);
    BaseFile* source = fileForPath(nullptr);
    if (!source) {
        sendEmptyAnswer(target ? 404 : 403);
        return;
    }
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
        sendEmptyAnswer(errno == EEXIST ? 412 : 409);
        return;
    }
    postPathDidChange(source->path(), kPathRemoved);
    postPathDidChange(target, kPathCreated);
    sendEmptyAnswer(200);
}
