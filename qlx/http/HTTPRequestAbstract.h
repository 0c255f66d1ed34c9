// HTTPRequestAbstract, a minimal HTTP/1.x client over the base library's
// own TCP socket, for plain "GET" requests: it splits a URL, connects,
// writes the request line and headers, and reads the status line, headers
// and body with the message reader it shares with the server. A body comes
// with a "Content-Length", chunked, or until the server closes.
//
// Every wait is bounded: connecting by the connect time limit, the status
// line and headers together and each wait for data by the I/O time limit
// (both kDefaultTimeLimit unless set), so a silent server never holds the
// calling thread for ever; a body must keep the minimum body rate over each
// stretch of the I/O time limit, and the whole exchange ends by the
// exchange time limit, so a server that drips its answer does not either.
// It decodes no content coding: requests ask for the bytes as they are
// ("Accept-Encoding: identity"), and a body in any other coding fails.
// An answer is kept in memory up to the maximum body length (by default
// HTTPAnswerBuffer::kDefaultLimit), never beyond: a longer one fails with
// read error 413. There is no TLS: an "https" URL is refused, for the
// libcurl client to fetch.
//
// One thread uses a request; each query makes a new one.
#pragma once

#include <cstdint>

#include "qlx/http/HTTPTransactionAbstract.h"

class BaseBuffer;
class BaseString;

class HTTPRequestAbstract : public HTTPTransactionAbstract {
public:
    static constexpr const char* kUserAgent =
        "Mozilla/5.0 (iPhone; U; CPU like Mac OS X; en) AppleWebKit/420.1 (KHTML, like Gecko) Wendrel/1.0";
    static constexpr int32_t kDefaultTimeLimit = 30;
    static constexpr int32_t kDefaultExchangeTimeLimit = 60;
    // As the web server asks of uploads.
    static constexpr int64_t kDefaultMinimumBodyRate = 512;

    HTTPRequestAbstract();
    // Closes and releases the connection, then host and path.
    ~HTTPRequestAbstract() override;

    // -1 (a body without "Content-Length" runs until the server closes),
    // except for answers that never have one (1xx, 204, 304).
    int32_t defaultContentLength() override;
    // "HTTP/x.y", a three-digit status code and a reason phrase; anything
    // else is refused and no header is read.
    [[nodiscard]] bool parseStartLine(BaseTypedArray<BaseString>* parts) override;
    // Keep-alive when the answer's "Connection" says "Keep-Alive" (any
    // case), or, without it, for HTTP/1.1; otherwise the next request says
    // "Connection: Close".
    void prepareHeaders() override;
    // The request line, "User-Agent", "Host" (with the port), "Pragma",
    // "Cache-Control", "Expires" and "Accept-Encoding: identity".
    void writeStartLine() override;
    // Sends the request and reads the answer (a chunked body included)
    // within the exchange time limit; true when an answer with a status
    // below 400 was read whole. A body cut short (the server closed before
    // the length or the last chunk said it ends), too slow, too long or in a
    // "Content-Encoding" other than "identity" is a failure, and no body is
    // kept.
    [[nodiscard]] virtual bool exchange();

    // Scheme "://" host [":" port] ["/" path]; the port by default that of
    // the scheme. False, nothing changed, without "://", for "https", or for
    // a port that is not a number from 1 to 65535.
    [[nodiscard]] bool setURL(const char* url);
    // Connects on first use, sends one GET for the path and reads the answer;
    // the body (owned by the request), whatever the status, or null when no
    // connection could be made or no body came whole.
    BaseBuffer* get();
    // A connection to the host (an HTTPClientSocket) within the connect time
    // limit; false, none held, on failure.
    [[nodiscard]] bool connect(const BaseString* host, uint16_t port);
    // `reset`, then one exchange of "GET" for the path; the exchange's
    // result.
    [[nodiscard]] bool sendGet(BaseString* path);

    // By the beginning of the scheme: 8080 for "https" (the port of the
    // device's own web page; setURL refuses "https" all the same), 80 for
    // "http", 21 for "ftp", else 80.
    static uint16_t defaultPortForScheme(const char* scheme);

    BaseString* host() const { return host_; }
    uint16_t port() const { return port_; }
    BaseString* requestPath() const { return requestPath_; }
    // Requests say "HTTP/1.0" instead of "HTTP/1.1".
    void setHTTP10(bool http10) { http10_ = http10; }
    int32_t connectTimeLimit() const { return connectTimeLimit_; }
    void setConnectTimeLimit(int32_t seconds) { connectTimeLimit_ = seconds; }
    // Seconds from the start of an exchange to the end of its answer; 0: no
    // limit.
    int32_t exchangeTimeLimit() const { return exchangeTimeLimit_; }
    void setExchangeTimeLimit(int32_t seconds) { exchangeTimeLimit_ = seconds; }

private:
    // Reads a chunked body into memory, within the maximum body length
    // (413 beyond it).
    void readChunkedAnswer();

    BaseString* host_ = nullptr;
    uint16_t port_ = 0;
    BaseString* requestPath_ = nullptr;
    bool http10_ = false;
    int32_t connectTimeLimit_ = kDefaultTimeLimit;
    int32_t exchangeTimeLimit_ = kDefaultExchangeTimeLimit;
};
