// HTTPResponseAbstract, the responder of one server connection, on a thread
// of its own that holds it: it reads requests in a loop while the client
// keeps the connection alive, answers each through handleRequest (400 here;
// subclasses serve), maps request paths to files under the server's root,
// reads chunked bodies and checks HTTP digest authentication.
//
// A request that cannot be read gets the status that says why (readError)
// and the connection is closed after it; a client that sends nothing within
// the server's time limit is closed without an answer. Request paths are
// percent-decoded and normalised; one whose ".." would climb above the root
// is refused (403), and a file reached through a link that leaves the root
// is not found (404).
//
// Digest nonces carry the time they were issued and a digest of it, the
// client's address and the server's secret, so the server recognises its
// own and refuses them once older than the server's nonce lifetime (the
// client is then asked again with "stale=true").
#pragma once

#include <cstdint>
#include <string>

#include "qlx/http/HTTPTransactionAbstract.h"
#include "qlx/thread/BaseThread.h"

class BaseFile;
class WebServer;

class HTTPResponseAbstract : public HTTPTransactionAbstract, public BaseThread {
public:
    // Files up to this length go out with the header block in one write.
    static constexpr int64_t kSmallFileLength = 16384;
    // The realm of the digest challenge.
    static constexpr const char* kDigestRealm = "Strell";

    // Retains the server and the client connection; takes the server's
    // limits and registers with it.
    HTTPResponseAbstract(WebServer* server, IODriverAbstract* client);
    ~HTTPResponseAbstract() override;

    // "HTTPResponseAbstract", for every responder class.
    const char* className() const override;
    // The received body (the thread's own body function has the same name).
    using HTTPTransactionAbstract::body;

    // Exactly three parts: a method (a token), a target and "HTTP/x.y". The
    // path is the target's, percent-decoded and normalised (see
    // HTTPRequestPath); a refused path sets the read error (400 or 403).
    [[nodiscard]] bool parseStartLine(BaseTypedArray<BaseString>* parts) override;
    // Keep-alive when "Connection" says "Keep-Alive" (any case), or, without
    // it, for HTTP/1.1; otherwise "Connection: Close". "Accept-Ranges: none".
    void prepareHeaders() override;
    // "HTTP/1.1 " and the status text, and the "Server" header.
    void writeStartLine() override;
    // An HTTP/1.1 client that expects "100-continue" is told to go on.
    void willReadBody(int64_t length) override;

    // False here.
    virtual bool isSupportedMethod();
    // Answers 400 "400 Bad Request".
    using BaseObject::handleRequest;
    virtual void handleRequest();
    // The file at the root joined with the path (normalised) or, for null,
    // with the request path; null when nothing exists there or the place
    // lies outside the root. For the request path of an existing folder the
    // request path gains a final "/".
    virtual BaseFile* fileForPath(BaseString* path);
    // The place of the path (normalised) or, for null, of the request path
    // under the root, whether or not anything is there; null when the path
    // is refused or the place lies outside the root (through ".." or a
    // link). A new pool-owned string.
    BaseString* fullPathForPath(BaseString* path);
    // Answers 200 with the regular file's bytes, its size as the length
    // and the type as content type (no body for "HEAD"); 403 when it cannot
    // be opened. A file up to kSmallFileLength goes out with the header
    // block in one write, a longer one from the file to the connection
    // inside the system; one that comes out shorter than announced ends the
    // connection after it.
    void sendFileContent(BaseFile* file, BaseString* type);

    // The text of the status line: "200 OK", "404 Not Found", ...; any code
    // without a text of its own gives "500 Internal Server Error".
    static BaseString* statusText(int32_t code);
    // Answers the status with its text as body (no body for "HEAD").
    void sendStatusAnswer(int32_t code);
    // Keep-alive off and "Connection: Close" for the coming answer.
    void closeAfterAnswer();
    bool isHeadRequest() const;

    // True when the request's "Authorization" carries a digest response
    // that matches the login manager's digest password, for this request's
    // method and target, made with a fresh nonce of this server for this
    // client.
    [[nodiscard]] bool checkDigest();
    // A new nonce for this connection's client, at the current time.
    BaseString* nonce();
    // Status 401 with the digest challenge ("stale=true" when the last check
    // failed only because its nonce was too old); no body.
    void sendDigestChallenge();

    WebServer* server() const { return server_; }

protected:
    // The connection loop (the thread's body).
    void run() override;

    // The nonce issued at the given time (seconds since 1970).
    BaseString* nonceForTime(int64_t issued);

    WebServer* server_;
    bool nonceStale_ = false;

private:
    // The bytes of a small file, kept from one answer to the next.
    std::string smallFile_;
};
