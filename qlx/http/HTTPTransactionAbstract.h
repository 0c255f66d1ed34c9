// HTTPTransactionAbstract, one end of an HTTP/1.x connection: it reads one
// message (start line, header block, body) from the connection and writes
// the header block of the message going the other way. The server's
// per-connection responders (HTTPResponseAbstract) and the socket HTTP
// client's requests derive from it; they read the start line their own way
// (parseStartLine) and write their own (writeStartLine).
//
// What a peer may send is bounded: each line kMaximumLineLength bytes, the
// header block kMaximumHeaderBlockLength, the start line and header block
// together the request time limit, each wait for data the I/O time limit,
// a body the maximum body length and, with a minimum body rate, the pace of
// a body (HTTPBodyPace, windows of the I/O time limit). A body up to
// kInMemoryBodyLength is kept in memory (`body`), a longer one in a
// temporary file (`bodyFile`).
// A message that breaks a rule is not read further; `readError` then holds
// the HTTP status that says why.
//
// Header names are compared without regard to case: received headers are
// stored under their lower-case names and looked up with `headerValue`.
//
// One thread uses a transaction object.
#pragma once

#include <cstdint>
#include <memory>

#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseTypedDictionary.h"

class BaseBuffer;
class BaseFile;
class BaseString;
class HTTPBodyPace;
class HTTPBodyReader;
class IOAbstract;
class IODriverAbstract;

class HTTPTransactionAbstract : public BaseObject {
public:
    static constexpr uint32_t kMaximumLineLength = 8192;
    static constexpr uint32_t kMaximumHeaderBlockLength = 65536;
    // Empty lines tolerated before a start line.
    static constexpr uint32_t kMaximumEmptyLines = 4;
    static constexpr uint32_t kInMemoryBodyLength = 1u << 20;
    static constexpr int64_t kDefaultMaximumBodyLength = int64_t(4) << 30;
    // Bytes of a chunk-size line, and of a chunked body's trailer lines.
    static constexpr uint32_t kMaximumChunkLineLength = 1024;

    // Retains the connection.
    explicit HTTPTransactionAbstract(IODriverAbstract* connection);
    // Closes and releases the connection, then `reset`.
    ~HTTPTransactionAbstract() override;

    // ---- the operations subclasses replace --------------------------------------
    // The body length assumed when no "Content-Length" arrives: 0 (no body);
    // a negative length reads the body until the peer closes.
    virtual int32_t defaultContentLength();
    // The start line split at " " into at most three parts (without its
    // CRLF). True here.
    [[nodiscard]] virtual bool parseStartLine(BaseTypedArray<BaseString>* parts);
    // Called once the header block is read, before the body. Nothing here.
    virtual void prepareHeaders();
    // Appends the start line to the outgoing header text (and may set
    // outgoing headers). Nothing here.
    virtual void writeStartLine();
    // Reads a multipart/form-data body, from `bodyReader` (see
    // HTTPFormParser). Nothing here: the body stays unread.
    virtual void readMultipartBody();
    // Called when a body of the given length (-1: until the peer closes) is
    // about to be read. Nothing here.
    virtual void willReadBody(int64_t length);
    // True when the handler reads this message's body itself, from
    // `bodyReader` (so that a body of any length can stream to its place);
    // the body is then pending until the handler clears it. False here.
    virtual bool leavesBodyToHandler();

    // ---- reading ---------------------------------------------------------------------
    // Empties the line buffer; drops the received headers, content type,
    // start-line fields, body, body file (the temporary file is removed),
    // body reader and read error; empties the outgoing headers. Status code,
    // content length, keep-alive flag and time limits stay.
    void reset();
    // Reads one message from the connection (see the file comment).
    void readMessage();

    BaseString* method() const { return method_; }
    // The request path as the start line gave it after parseStartLine.
    BaseString* path() const { return path_; }
    BaseString* protocol() const { return protocol_; }
    // The second part of the start line as it arrived.
    BaseString* target() const { return target_; }
    // The received headers under lower-case names; null before a header
    // block was read.
    BaseTypedDictionary<BaseString>* headers() const { return receivedHeaders_; }
    // The value of a received header, the name compared without regard to
    // case; null when absent.
    BaseString* headerValue(const char* name) const;
    // A body read into memory, or null.
    BaseBuffer* body() const { return body_; }
    // A body too long for memory, in a temporary file removed by `reset`;
    // or null.
    BaseFile* bodyFile() const { return bodyFile_; }
    // The stream of the body being read; null when the message has no body.
    HTTPBodyReader* bodyReader() const { return bodyReader_; }
    // 0, or the status that says why the message could not be read: 400
    // malformed, 403 a path that leaves the top, 408 out of time, 413 a body
    // over the maximum, 414 a start line too long, 431 header lines too long.
    int32_t readError() const { return readError_; }
    // Bytes of the body are still on the connection: a body with a
    // "Transfer-Encoding", or a multipart body not read to its end.
    bool isBodyPending() const { return bodyPending_; }

    // Reads a chunked body and writes its bytes to the sink, then its
    // trailer; the body is then no longer pending. False, the body left
    // pending (so a server closes the connection after the answer), for a
    // null sink, a malformed chunk, a body over the maximum length, a failed
    // write, or a connection that failed or ran out of time.
    [[nodiscard]] bool readChunkedBody(IOAbstract* sink);

    // ---- writing ---------------------------------------------------------------------
    // Writes the outgoing header block: the start line, then "Content-Type"
    // (the content type, by default that of "html"), "Content-Length" (when
    // not negative), "Date", "Connection: Keep-Alive" (when keep-alive),
    // "Pragma", "Cache-Control", "Expires" and every header set. False when
    // the write failed.
    [[nodiscard]] bool sendHeaders();
    // The same with the first bytes of the body after the header block, in
    // one write (so that a small answer leaves in one piece).
    [[nodiscard]] bool sendHeadersWithBody(const void* bytes, uint32_t count);
    // Stores one outgoing header, replacing an earlier value of the same
    // name. False, nothing stored, for a null or empty name or a name or
    // value holding a line break (which would let a value start a header of
    // its own).
    bool setHeader(BaseString* value, BaseString* name);
    bool setHeader(const char* value, const char* name);
    // Writes bytes of a body, each wait for room bounded by the I/O time
    // limit; false when the connection failed.
    [[nodiscard]] bool writeBytes(const void* bytes, uint32_t count);
    // The MIME type of a file extension (compared without regard to case);
    // "application/octet-stream" for an unknown or null one.
    static BaseString* mimeTypeForExtension(const BaseString* extension);

    int32_t statusCode() const { return statusCode_; }
    void setStatusCode(int32_t code) { statusCode_ = code; }
    int64_t contentLength() const { return contentLength_; }
    void setContentLength(int64_t length) { contentLength_ = length; }
    BaseString* contentType() const { return contentType_; }
    void setContentType(BaseString* type);
    bool keepAlive() const { return keepAlive_; }
    void setKeepAlive(bool keepAlive) { keepAlive_ = keepAlive; }
    BaseTypedDictionary<BaseString>* outgoingHeaders() const { return outgoingHeaders_; }

    IODriverAbstract* connection() const { return connection_; }

    // Seconds each wait for data or for room may last; 0, the default, waits
    // without limit.
    int32_t ioTimeout() const { return ioTimeout_; }
    void setIOTimeout(int32_t seconds) { ioTimeout_ = seconds; }
    // Seconds within which a start line and header block must arrive, from
    // the first wait on; 0, the default, sets no limit.
    int32_t requestTimeLimit() const { return requestTimeLimit_; }
    void setRequestTimeLimit(int32_t seconds) { requestTimeLimit_ = seconds; }
    int64_t maximumBodyLength() const { return maximumBodyLength_; }
    void setMaximumBodyLength(int64_t length) { maximumBodyLength_ = length; }
    // Bytes per second a body must average over each window of the I/O
    // time limit; 0, the default, sets no minimum.
    int64_t minimumBodyRate() const { return minimumBodyRate_; }
    void setMinimumBodyRate(int64_t bytesPerSecond) { minimumBodyRate_ = bytesPerSecond; }

protected:
    enum class LineResult { complete, timedOut, closed, tooLong };

    // Keep-alive when the received "Connection" says "Keep-Alive" (any
    // case), or, without it, for HTTP/1.1; otherwise the outgoing
    // "Connection" says "Close".
    void takeKeepAliveFromHeaders();
    // The I/O time limit as a socket time limit.
    int32_t waitLimit() const;
    // Reads one CRLF-terminated line into the line buffer, bounded by the
    // length, the deadline (monotonic seconds; 0: none), the I/O time limit
    // and, when given, the body's pace (falling behind it counts as out of
    // time).
    [[nodiscard]] LineResult readLine(uint32_t limit, double deadline, HTTPBodyPace* pace = nullptr);
    // A pace for a body about to be read; null without a minimum rate or a
    // time limit.
    std::shared_ptr<HTTPBodyPace> newBodyPace() const;

    int32_t statusCode_ = 0;
    int64_t contentLength_ = 0;
    bool keepAlive_ = false;
    BaseBuffer* body_ = nullptr;
    IODriverAbstract* connection_ = nullptr;
    BaseBuffer* lineBuffer_ = nullptr;
    BaseTypedDictionary<BaseString>* receivedHeaders_ = nullptr;
    BaseString* contentType_ = nullptr;
    BaseString* method_ = nullptr;
    BaseString* path_ = nullptr;
    BaseString* protocol_ = nullptr;
    BaseString* outgoingHeaderText_ = nullptr;
    BaseTypedDictionary<BaseString>* outgoingHeaders_ = nullptr;
    int32_t ioTimeout_ = 0;

    BaseString* target_ = nullptr;
    BaseFile* bodyFile_ = nullptr;
    HTTPBodyReader* bodyReader_ = nullptr;
    int32_t readError_ = 0;
    bool bodyPending_ = false;
    int32_t requestTimeLimit_ = 0;
    int64_t maximumBodyLength_ = kDefaultMaximumBodyLength;
    int64_t minimumBodyRate_ = 0;

private:
    // Reads the header block; false (with the read error set when someone is
    // there to be told) when it breaks a rule.
    [[nodiscard]] bool readHeaderBlock(double deadline);
    // Stores one header line; false when it is malformed.
    [[nodiscard]] bool addHeaderLine(const char* line, uint32_t length);
    // Reads the body that the headers announce.
    void readBody();
    // Copies the body reader's bytes into memory, then into a temporary
    // file once they outgrow it.
    void readBodyContent();
};
