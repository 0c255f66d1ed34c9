/*
 * Runs plain GET exchanges as an HTTP/1.x client. A URL is first split into host, port and path;
 * get() then connects if no connection is held and passes the path to sendGet(), which clears the
 * last answer's state and starts exchange(). That sends the headers, reads the answer and judges
 * it by the members the reading leaves behind, above all body_, bodyPending_, readError_ and
 * statusCode_. get() ignores that verdict and returns body_, so a failed body has to be null
 * there.
 */
#include "qlx/http/HTTPRequestAbstract.h"

#include <cstring>
#include <limits>
#include <string_view>

#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/files/BaseFile.h"
#include "qlx/http/HTTPAnswerBuffer.h"
#include "qlx/http/HTTPBodyPace.h"
#include "qlx/http/HTTPClientSocket.h"
#include "qlx/http/HTTPText.h"
#include "qlx/io/BaseBuffer.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

HTTPRequestAbstract::HTTPRequestAbstract() : HTTPTransactionAbstract(nullptr)
{
    ioTimeout_ = kDefaultTimeLimit;
    requestTimeLimit_ = kDefaultTimeLimit;
    minimumBodyRate_ = kDefaultMinimumBodyRate;
    maximumBodyLength_ = HTTPAnswerBuffer::kDefaultLimit;
}

HTTPRequestAbstract::~HTTPRequestAbstract()
{
    if (connection_)
        (void)connection_->close();
    release(connection_);
    // The base class destructor runs after this one and must not find the released pointer.
    connection_ = nullptr;
    release(host_);
    release(requestPath_);
}

// ---- the message --------------------------------------------------------------------

int32_t HTTPRequestAbstract::defaultContentLength()
{
    // Below 200 also takes in 0, the value sendGet() sets before a status line is read.
    const bool neverHasBody = statusCode_ < 200 || statusCode_ == 204 || statusCode_ == 304;
    return neverHasBody ? 0 : -1;
}

bool HTTPRequestAbstract::parseStartLine(BaseTypedArray<BaseString>* parts)
{
    if (!parts || parts->count() != 3)
        return false;
    const std::string_view protocol = parts->objectAtIndex(0)->view();
    const std::string_view code = parts->objectAtIndex(1)->view();
    // The sizes are tested before any character is indexed, so a short part is refused without
    // reading past its end.
    if (protocol.size() != 8 || protocol.compare(0, 5, "HTTP/") != 0 || !isDigit(protocol[5]) ||
        protocol[6] != '.' || !isDigit(protocol[7]) || code.size() != 3 || !isDigit(code[0]) ||
        !isDigit(code[1]) || !isDigit(code[2]))
        return false;
    // Stored only after every check, so a refused line leaves statusCode_ at the 0 from sendGet(),
    // which exchange() counts as failure.
    setRetained(protocol_, parts->objectAtIndex(0));
    statusCode_ = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    return true;
}

void HTTPRequestAbstract::prepareHeaders()
{
    takeKeepAliveFromHeaders();
}

void HTTPRequestAbstract::writeStartLine()
{
    outgoingHeaderText_->appendFormat("%S %S %S\r\n", method_, path_, protocol_);
    setHeader(kUserAgent, "User-Agent");
    setHeader(BaseString::stringWithFormat("%S:%hu", host_, port_), BaseString::fromLiteral("Host"));
    setHeader("no-cache", "Pragma");
    setHeader("no-cache", "Cache-Control");
    setHeader("-1", "Expires");
    // The bytes as they are are all it reads (see exchange).
    setHeader("identity", "Accept-Encoding");
}

bool HTTPRequestAbstract::exchange()
{
    // The deadline is a point on the HTTPBodyPace clock, not a duration: a limit of 60 at clock
    // 1000 gives 1060. It is set before sending, so the request counts against it too, and anew
    // for each exchange, so a kept connection does not carry over an old one.
    if (auto* socket = dynamic_cast<HTTPClientSocket*>(connection_))
        socket->setDeadline(exchangeTimeLimit_ > 0 ? HTTPBodyPace::now() + exchangeTimeLimit_ : 0);
    if (!sendHeaders())
        return false;
    readMessage();
    if (bodyPending_)
        readChunkedAnswer();
    if (!body_ && bodyFile_)
        setRetained(body_, bodyFile_->readAll());
    // The message reader keeps a body only once it came whole: a body
    // announced by its length, or running to the close, that is not kept
    // was cut short.
    const bool bodyWhole = !bodyReader_ || body_;
    // A body in a coding it does not decode is no answer it can hand on.
    const BaseString* coding = headerValue("content-encoding");
    if (coding && !HTTPText::equalsIgnoringCase(coding->view(), "identity")) {
        // get() looks only at body_, so dropping it is how its caller learns of the failure.
        setRetained(body_, static_cast<BaseBuffer*>(nullptr));
        return false;
    }
    // A whole 404 page gives false here but stays in body_, so get() still returns it.
    return !readError_ && !bodyPending_ && bodyWhole && statusCode_ > 0 && statusCode_ < 400;
}

void HTTPRequestAbstract::readChunkedAnswer()
{
    const BaseString* encoding = headerValue("transfer-encoding");
    // Any other transfer coding leaves the body unread and bodyPending_ set, which makes
    // exchange() fail.
    if (!encoding || !HTTPText::equalsIgnoringCase(encoding->view(), "chunked"))
        return;
    auto* content = new HTTPAnswerBuffer(maximumBodyLength_);
    // The answer's own limit refuses the first byte past it, so that a body
    // too long is told from a broken one; the reader's check of the
    // announced chunk sizes would refuse it without saying why.
    const int64_t limit = maximumBodyLength_;
    maximumBodyLength_ = std::numeric_limits<int64_t>::max();
    const bool read = readChunkedBody(content);
    // Restored whether or not the read succeeded, or the next answer on this object would have no
    // limit. With a limit of 1000, chunks of 600 and 401 bytes overrun the buffer at byte 1001 and
    // end as 413; a chunk cut short leaves readError_ alone.
    maximumBodyLength_ = limit;
    if (read)
        setRetained(body_, static_cast<BaseBuffer*>(content));
    else if (content->isOverLimit())
        readError_ = 413;
    release(content);
}

// ---- the URL and the connection ------------------------------------------------------

bool HTTPRequestAbstract::setURL(const char* url)
{
    const char* separator = url ? std::strstr(url, "://") : nullptr;
    if (!separator)
        return false;
    const std::string scheme(url, static_cast<std::size_t>(separator - url));
    if (HTTPText::equalsIgnoringCase(scheme, "https"))
        return false;
    std::string_view rest(separator + 3);
    std::string_view path = "/";
    const std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos) {
        path = rest.substr(slash);
        rest = rest.substr(0, slash);
    }
    uint16_t port = defaultPortForScheme(scheme.c_str());
    // The path is already cut off, so a colon in it is not taken for a port.
    const std::size_t colon = rest.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view digits = rest.substr(colon + 1);
        uint32_t value = 0;
        for (char c : digits) {
            // Testing the value before it grows keeps it at 655359 or less, so a long row of
            // digits cannot wrap round to a valid port. "70000" passes the loop and is refused
            // below.
            if (!isDigit(c) || value > 65535)
                return false;
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (digits.empty() || value == 0 || value > 65535)
            return false;
        port = static_cast<uint16_t>(value);
        rest = rest.substr(0, colon);
    }
    // Members change only from here on, after the last refusal. The length is passed because the
    // host is a view into the URL, with no terminator of its own.
    setRetained(host_, new (0) BaseString(rest.data(), static_cast<int>(rest.size())));
    setRetained(requestPath_, new (0) BaseString(path.data(), static_cast<int>(path.size())));
    port_ = port;
    return true;
}

uint16_t HTTPRequestAbstract::defaultPortForScheme(const char* scheme)
{
    const std::string_view text = scheme ? scheme : "";
    // Must come before the "http" test, which "https" would match as well.
    if (text.compare(0, 5, "https") == 0)
        return 8080;
    if (text.compare(0, 4, "http") == 0)
        return 80;
    if (text.compare(0, 3, "ftp") == 0)
        return 21;
    return 80;
}

bool HTTPRequestAbstract::connect(const BaseString* host, uint16_t port)
{
    if (!host)
        return false;
    auto* socket = new HTTPClientSocket();
    socket->connectTimeout = connectTimeLimit_ > 0 ? connectTimeLimit_ : 0;
    if (!socket->connectTo(host->cString(), port)) {
        release(socket);
        return false;
    }
    setRetained(connection_, static_cast<IODriverAbstract*>(socket));
    // Drops the reference from new; the one taken by connection_ keeps the socket alive.
    release(socket);
    return true;
}

BaseBuffer* HTTPRequestAbstract::get()
{
    if (!host_ || !requestPath_)
        return nullptr;
    if (!connection_ && !connect(host_, port_))
        return nullptr;
    // The body tells, whatever the status: null unless it came whole.
    (void)sendGet(requestPath_);
    return body_;
}

bool HTTPRequestAbstract::sendGet(BaseString* path)
{
    reset();
    // Zeroed so that an exchange failing before its status line cannot pass on the status of an
    // earlier answer.
    statusCode_ = 0;
    contentLength_ = 0;
    setRetained(method_, BaseString::fromLiteral("GET"));
    setRetained(protocol_, http10_ ? BaseString::fromLiteral("HTTP/1.0") : BaseString::fromLiteral("HTTP/1.1"));
    setRetained(path_, path);
    return exchange();
}
