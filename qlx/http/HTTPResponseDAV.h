// HTTPResponseDAV, the responder of the WebDAV server: it answers the
// methods a desktop file manager needs to list, read, write, create, move
// and delete files below the server's root, and announces every change it
// makes with "PATH_DID_CHANGE" through the event loop.
//
// Every path, the "Destination" of MOVE included, is decoded, normalised
// and confined to the root like any request path (HTTPRequestPath); the
// root itself is never removed or moved. An upload streams into a staging
// file of its own beside its target and replaces the target only once the
// whole body arrived, so a cut connection leaves the old file whole and
// nothing of the new one, and of uploads of one name at once the last whole
// one wins. Bodies of other methods are small XML texts: longer than
// kMaximumXMLBodyLength is refused (413), and they are only searched for
// property names, never parsed. Only "Depth: 1" lists a folder's entries;
// any other depth, "infinity" included, describes the target alone.
//
// A listing is written as it is read: the folder is confined to the root
// once, as it was opened, and each entry is looked up inside it; only an
// entry that is a link is followed and confined again (one that leads out of
// the root, or nowhere, is listed as missing).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "qlx/http/HTTPResponseAbstract.h"

class BaseString;
class XMLWriter;
template <class T>
class BaseTypedArray;

class HTTPResponseDAV : public HTTPResponseAbstract {
public:
    // The notification, its data keys and its event values.
    static constexpr const char* kPathDidChange = "PATH_DID_CHANGE";
    static constexpr const char* kPathDidChangeEventType = "PATH_DID_CHANGE_EVENT_TYPE";
    static constexpr const char* kPathDidChangePath = "PATH_DID_CHANGE_PATH";
    static constexpr int kPathCreated = 1;
    static constexpr int kPathRemoved = 2;
    // The token of every lock: no lock is recorded, each LOCK succeeds.
    static constexpr const char* kLockToken = "5B0C3E7A-41D2-4F86-9A1E-C7D20F6B83A4";
    static constexpr int64_t kMaximumXMLBodyLength = 65536;

    using HTTPResponseAbstract::HTTPResponseAbstract;

    // The web server's keep-alive rule; a request's body limit is the
    // server's for PUT and kMaximumXMLBodyLength for every other method.
    void prepareHeaders() override;
    // True for PUT, whose body streams to its file.
    bool leavesBodyToHandler() override;
    using HTTPResponseAbstract::handleRequest;
    // OPTIONS (answered without authentication), then the digest check when
    // the server asks for it, then PROPFIND, GET, HEAD, PUT, DELETE, MKCOL,
    // MOVE, LOCK, UNLOCK and PROPPATCH; any other method is 404.
    void handleRequest() override;

    // Posts "PATH_DID_CHANGE" with the event as decimal text and the path.
    static void postPathDidChange(BaseString* path, int event);
    // The methods OPTIONS announces, in order.
    static BaseTypedArray<BaseString>* allowedMethods();
    // Those methods joined with ", ", leaving out `except` (when not null),
    // for an "Allow" header. Pool-owned.
    static BaseString* allowedMethodsText(const char* except);

private:
    void handleOptions();
    void handlePropfind();
    void handleGet();
    void handlePut();
    void handleDelete();
    void handleMkcol();
    void handleMove();
    void handleLock();
    void handleProppatch();

    // An answer without a body. A body still on the connection closes it
    // after the answer.
    void sendEmptyAnswer(int32_t code);
    // The text as an XML body.
    void sendXMLAnswer(int32_t code, std::string_view text);
    // The request body as text (a chunked one read here, within the body
    // limit); false, with the refusal answered, when it cannot be read.
    [[nodiscard]] bool readRequestText(std::string& text);
    // Copies the body into the staged write of the file; the status that
    // says why it failed, or 0.
    int32_t receiveBody(BaseFile* file);
    // The "D:response" of one item of a PROPFIND answer: its escaped path,
    // its name and its status (null: missing); a null body (no request
    // body) writes every usual property.
    void describePath(XMLWriter& xml, std::string_view href, BaseString* name, const struct stat* status,
                      const std::string* body);
    void describeProperties(XMLWriter& xml, BaseString* name, const struct stat& status, const std::string* body);
    // A "D:response" for every entry of the folder at the place (the request
    // path's, already confined to the root).
    void describeEntries(XMLWriter& xml, BaseString* place, const std::string* body);
};
