/*
 * Reads one HTTP message from a connection and writes the header block and body bytes of the one
 * going back. readMessage takes the start line, the header lines and the body in that order, with
 * subclass hooks between the stages, which share the line buffer, the received headers and the
 * body reader. A stage that fails ends the reading, with a status in readError_ where one applies.
 * Call reset between two messages: reading assigns new headers and a new body reader without
 * releasing earlier ones. Outgoing headers collect in a dictionary until sendHeadersWithBody turns
 * them into text.
 */
#include "qlx/http/HTTPTransactionAbstract.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <cstring>
#include <mutex>
#include <string>

#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/http/HTTPBodyPace.h"
#include "qlx/http/HTTPBodyReader.h"
#include "qlx/http/HTTPText.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/net/IODriverAbstract.h"

namespace {

// The size of one read from the body reader; 16 full blocks make up kInMemoryBodyLength (16 *
// 65536 = 1048576).
constexpr uint32_t kBodyBlockLength = 65536;

// Read for every byte of a start line and header block: the coarse clock
// costs least, and its few milliseconds matter nothing to limits in seconds.
double monotonicSeconds()
{
    // A monotonic clock does not jump when the system time is set, so a deadline computed from it
    // keeps its distance.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The MIME types by file extension; the empty extension holds the default.
const BaseCStringPair kMimeTypes[] = {
    {"html", "text/html; charset=UTF-8"},
    {"htm", "text/html; charset=UTF-8"},
    {"css", "text/css"},
    {"js", "application/javascript"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"pdf", "application/pdf"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pps", "application/vnd.ms-powerpoint"},
    {"xls", "application/vnd.ms-excel"},
    {"doc", "application/msword"},
    {"mp3", "audio/mpeg"},
    {"aiff", "audio/aiff"},
    {"aif", "audio/aiff"},
    {"vcf", "text/x-vcard"},
    {"mov", "video/quicktime"},
    {"m4v", "video/x-m4v"},
    {"mp4", "video/mp4"},
    {"txt", "text/plain"},
    {"xml", "text/xml; charset=UTF-8"},
    {"kml", "application/vnd.google-earth.kml+xml"},
    {"gpx", "application/vnd.gpx"},
    {"", "application/octet-stream"},
};

std::recursive_mutex& mimeTableLock()
{
    // A function-local static is constructed once, on first use, even when several threads arrive
    // together.
    static std::recursive_mutex lock;
    return lock;
}

BaseDictionary* mimeTable()
{
    static std::atomic<BaseDictionary*> table {nullptr};
    return createSingleton(table, [] {
        // The row count comes from the array itself, so a new extension needs just one more row.
        // Its key must be in lower case, because lookups lower the extension first.
        return (new BaseTypedDictionary<BaseString>())
            ->initWithCStringPairs(kMimeTypes, sizeof kMimeTypes / sizeof kMimeTypes[0]);
    });
}

// Closes, removes and releases a temporary file; the pointer becomes null.
void discardTemporaryFile(BaseFile*& file)
{
    // Closing and removing need the object, so the release comes last. Because the pointer is
    // taken by reference and cleared, a second call does nothing.
    if (!file)
        return;
    (void)file->closeFile();
    (void)file->remove(0);  // there may be nothing to remove
    BaseObject::release(file);
    file = nullptr;
}

}  // namespace

HTTPTransactionAbstract::HTTPTransactionAbstract(IODriverAbstract* connection)
    : connection_(retain(connection)),
      lineBuffer_(new BaseBuffer(4096)),
      outgoingHeaders_(new BaseTypedDictionary<BaseString>())
{
}

HTTPTransactionAbstract::~HTTPTransactionAbstract()
{
    if (connection_)
        (void)connection_->close();
    release(connection_);
    // reset still empties the line buffer and the outgoing headers, so those two may be released
    // only after it.
    reset();
    release(lineBuffer_);
    release(outgoingHeaders_);
    release(outgoingHeaderText_);
}

// ---- the operations subclasses replace ------------------------------------------

int32_t HTTPTransactionAbstract::defaultContentLength()
{
    return 0;
}

bool HTTPTransactionAbstract::parseStartLine(BaseTypedArray<BaseString>*)
{
    return true;
}

void HTTPTransactionAbstract::prepareHeaders() {}

void HTTPTransactionAbstract::writeStartLine() {}

void HTTPTransactionAbstract::readMultipartBody() {}

void HTTPTransactionAbstract::willReadBody(int64_t) {}

bool HTTPTransactionAbstract::leavesBodyToHandler()
{
    return false;
}

// ---- reading -----------------------------------------------------------------------

void HTTPTransactionAbstract::reset()
{
    // The line buffer and the outgoing dictionary are emptied and reused; the other objects are
    // dropped, as the next message brings its own.
    lineBuffer_->setLength(0);
    release(receivedHeaders_);
    receivedHeaders_ = nullptr;
    setRetained(contentType_, static_cast<BaseString*>(nullptr));
    setRetained(method_, static_cast<BaseString*>(nullptr));
    setRetained(path_, static_cast<BaseString*>(nullptr));
    setRetained(protocol_, static_cast<BaseString*>(nullptr));
    setRetained(target_, static_cast<BaseString*>(nullptr));
    setRetained(body_, static_cast<BaseBuffer*>(nullptr));
    discardTemporaryFile(bodyFile_);
    setRetained(bodyReader_, static_cast<HTTPBodyReader*>(nullptr));
    readError_ = 0;
    bodyPending_ = false;
    outgoingHeaders_->removeAllObjects();
}

int32_t HTTPTransactionAbstract::waitLimit() const
{
    // To callers 0 means no limit, but a socket write given 0 does not wait at all, so the value
    // has to be translated.
    return ioTimeout_ > 0 ? ioTimeout_ : kNoTimeLimit;
}

std::shared_ptr<HTTPBodyPace> HTTPTransactionAbstract::newBodyPace() const
{
    // The pace is measured over windows of the I/O time limit, so a minimum rate has no effect
    // until that limit is set too.
    if (minimumBodyRate_ <= 0 || ioTimeout_ <= 0)
        return nullptr;
    return std::make_shared<HTTPBodyPace>(ioTimeout_, minimumBodyRate_);
}

// Reads byte by byte so that nothing beyond the line leaves the connection: what follows may
// belong to the body reader. The limit includes the CRLF, and the ending is tested before the
// length, so a line of exactly the limit passes; with 8192 that leaves 8190 bytes of text.
HTTPTransactionAbstract::LineResult HTTPTransactionAbstract::readLine(uint32_t limit, double deadline,
                                                                      HTTPBodyPace* pace)
{
    lineBuffer_->setLength(0);
    while (!lineBuffer_->hasSuffix("\r\n")) {
        if (lineBuffer_->length() >= limit)
            return LineResult::tooLong;
        int32_t wait = waitLimit();
        if (deadline > 0) {
            const double left = deadline - monotonicSeconds();
            if (left <= 0)
                return LineResult::timedOut;
            // Rounded up, because with 0.3 seconds left a plain cast would give 0 where ceil gives
            // 1. A wait can therefore outlast the deadline by less than a second.
            wait = std::min<int32_t>(wait, static_cast<int32_t>(std::ceil(left)));
        }
        char byte;
        uint32_t count = 1;
        // The failed read does not tell the cause; if the connection still stands, the wait is
        // taken to have run out.
        if (!connection_->readWithTimeout(&byte, count, wait) || count != 1)
            return connection_->isConnected() ? LineResult::timedOut : LineResult::closed;
        if (pace && !pace->record(1))
            return LineResult::timedOut;
        if (!lineBuffer_->appendByte(static_cast<uint8_t>(byte)))
            return LineResult::tooLong;
    }
    return LineResult::complete;
}

void HTTPTransactionAbstract::readMessage()
{
    readError_ = 0;
    if (!connection_)
        return;
    // One deadline spans the empty lines, the start line and the header block, so a peer that
    // sends a byte just within each wait cannot stretch them without end. The body is not covered
    // by it.
    const double deadline = requestTimeLimit_ > 0 ? monotonicSeconds() + requestTimeLimit_ : 0;

    // The start line; a few empty lines before it are tolerated.
    for (uint32_t empty = 0;; ++empty) {
        const LineResult result = readLine(kMaximumLineLength, deadline);
        if (result == LineResult::tooLong)
            readError_ = 414;
        else if (result == LineResult::timedOut && (lineBuffer_->length() > 0 || empty > 0))
            readError_ = 408;
        if (result != LineResult::complete)
            return;  // with nothing received, the peer is idle or gone: nothing to answer
        if (lineBuffer_->length() > 2)
            break;
        // The count starts at 0, so four empty lines pass and the fifth gives 400.
        if (empty >= kMaximumEmptyLines) {
            readError_ = 400;
            return;
        }
    }
    auto* line = new (0) BaseString(lineBuffer_->bytes(), static_cast<int>(lineBuffer_->length() - 2));
    if (!parseStartLine(line->componentsSeparatedByString(" ", 3))) {
        // parseStartLine may have set outgoing headers before it refused the line; they must not
        // end up in the error answer. A status it chose itself is kept in preference to the
        // general 400.
        outgoingHeaders_->removeAllObjects();
        if (!readError_)
            readError_ = 400;
        return;
    }
    if (!readHeaderBlock(deadline))
        return;
    // The body limits are read after this hook, so a subclass can still adjust them here to suit
    // the headers.
    prepareHeaders();
    readBody();
}

bool HTTPTransactionAbstract::readHeaderBlock(double deadline)
{
    receivedHeaders_ = new BaseTypedDictionary<BaseString>();
    uint32_t blockLength = 0;
    for (;;) {
        const LineResult result = readLine(kMaximumLineLength, deadline);
        if (result == LineResult::tooLong)
            readError_ = 431;
        else if (result == LineResult::timedOut)
            readError_ = 408;
        if (result != LineResult::complete)
            return false;
        const uint32_t length = lineBuffer_->length();
        // The sum includes line ends and the closing empty line, and is checked before a line is
        // stored. Eight lines of 8192 bytes reach exactly 65536 and pass, but the two bytes of the
        // closing line then give 431.
        blockLength += length;
        if (blockLength > kMaximumHeaderBlockLength) {
            readError_ = 431;
            return false;
        }
        if (length == 2)
            return true;
        if (!addHeaderLine(lineBuffer_->bytes(), length - 2)) {
            readError_ = 400;
            return false;
        }
    }
}

bool HTTPTransactionAbstract::addHeaderLine(const char* line, uint32_t length)
{
    // A line that starts with white space would continue the previous one
    // (obsolete folding): refused, as is a name with anything but token
    // characters, and a value with a control byte other than a tab.
    const char* colon = static_cast<const char*>(std::memchr(line, ':', length));
    if (!colon || colon == line)
        return false;
    const auto nameLength = static_cast<uint32_t>(colon - line);
    // A blank before the colon fails this test as well, so "Host : a" is refused.
    for (uint32_t i = 0; i < nameLength; ++i) {
        if (!HTTPText::isTokenCharacter(line[i]))
            return false;
    }
    const char* value = colon + 1;
    const char* end = line + length;
    // Blanks around the value are not part of it: "X:  a " stores "a", and "X:" stores an empty
    // value.
    while (value < end && (*value == ' ' || *value == '\t'))
        ++value;
    while (end > value && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    for (const char* c = value; c < end; ++c) {
        // Where char is signed, bytes from 0x80 up would be negative without this cast, fall below
        // 0x20 and be refused.
        const auto byte = static_cast<unsigned char>(*c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
            return false;
    }
    auto* name = HTTPText::lowercaseASCII(line, nameLength);
    auto* text = new (0) BaseString(value, static_cast<int>(end - value));
    // Two different lengths would leave the end of the body in doubt.
    const BaseString* earlier = receivedHeaders_->objectForKey(name);
    // The comparison concerns a repeated Content-Length alone; for other repeated names the last
    // value replaces the earlier one.
    if (earlier && name->view() == "content-length" && !BaseObject::areEqual(earlier, text))
        return false;
    receivedHeaders_->setObjectForKey(text, name);
    return true;
}

void HTTPTransactionAbstract::readBody()
{
    // Tested first, so a Content-Length that arrives beside it plays no part, and no body reader
    // is created.
    if (headerValue("transfer-encoding")) {
        // Chunked or otherwise coded: the handler may read it
        // (readChunkedBody); until then it is pending.
        bodyPending_ = true;
        return;
    }
    int64_t length = defaultContentLength();
    if (const BaseString* text = headerValue("content-length")) {
        if (!HTTPText::parseLength(text->view(), length)) {
            readError_ = 400;
            return;
        }
    }
    if (length == 0)
        return;
    // A negative length passes this test; readBodyContent applies the maximum to such a body while
    // its bytes arrive.
    if (length > maximumBodyLength_) {
        readError_ = 413;
        return;
    }
    // Called before the reader is built, so a time limit or minimum rate that a subclass sets here
    // still takes effect for this body.
    willReadBody(length);
    bodyReader_ = new HTTPBodyReader(connection_, length, waitLimit(), newBodyPace());
    if (leavesBodyToHandler()) {
        bodyPending_ = true;
        return;
    }
    const BaseString* type = headerValue("content-type");
    // Matched by prefix because parameters such as the boundary follow the type.
    if (type && HTTPText::hasPrefixIgnoringCase(type->view(), "multipart/form-data")) {
        readMultipartBody();
        // A handler cut off by a trickling peer has not read the body whole:
        // the answer says why.
        if (bodyReader_->timedOut())
            readError_ = 408;
        // Bytes left unread would be taken for the next start line if the connection were used
        // again.
        bodyPending_ = bodyReader_->remaining() != 0;
        return;
    }
    readBodyContent();
}

void HTTPTransactionAbstract::readBodyContent()
{
    const int64_t length = bodyReader_->remaining();
    // The starting size follows the announced length up to the memory limit: 500 bytes for a body
    // of 500, 1 MiB for one of 3 MiB, and one block when the length is unknown.
    auto* buffer = new BaseBuffer(static_cast<uint32_t>(
        length < 0 ? kBodyBlockLength : std::min<int64_t>(length, kInMemoryBodyLength)));
    BaseFile* file = nullptr;
    std::string block(kBodyBlockLength, '\0');
    for (;;) {
        uint32_t count = kBodyBlockLength;
        if (!bodyReader_->read(block.data(), count))
            break;
        // This matters for a body of unknown length, which readBody could not measure against the
        // maximum beforehand.
        if (bodyReader_->consumed() > maximumBodyLength_) {
            readError_ = 413;
            break;
        }
        // The file starts with what memory held so far, and the current block follows below. With
        // 1048575 bytes buffered, one more byte stays in memory; with 1048576, it moves the body
        // to a file. The cast keeps the sum from wrapping.
        if (!file && buffer->length() + static_cast<uint64_t>(count) > kInMemoryBodyLength) {
            file = BaseFile::newTemporaryFile();
            if (!file || !file->open(false) || !file->write(buffer->bytes(), buffer->length())) {
                readError_ = 500;
                break;
            }
        }
        if (!(file ? file->write(block.data(), count) : buffer->appendBytes(block.data(), count) != 0)) {
            readError_ = 500;
            break;
        }
    }
    // A body that ends with the connection is complete once it closed; any
    // other once every announced byte arrived.
    const bool complete =
        !readError_ && (bodyReader_->remaining() == 0 || (length < 0 && !connection_->isConnected()));
    // A peer that closes before the announced end sets no error here; the body and the body file
    // are then both left as they were.
    if (!complete && !readError_ && bodyReader_->timedOut())
        readError_ = 408;
    if (complete && file && !file->seek(0)) {
        readError_ = 500;  // a body that cannot be read back from its start
    } else if (complete && file) {
        // The swap hands over ownership. What remains in the local pointer, null after a reset,
        // goes through the shared cleanup below, which also frees the unfinished buffer or file of
        // a failed read.
        std::swap(bodyFile_, file);
    } else if (complete) {
        std::swap(body_, buffer);
    }
    release(buffer);
    discardTemporaryFile(file);
}

void HTTPTransactionAbstract::takeKeepAliveFromHeaders()
{
    const BaseString* connection = headerValue("connection");
    // The whole value has to match, so a list such as "Keep-Alive, Upgrade" counts as a close.
    // Without the header, a missing protocol also means close.
    keepAlive_ = connection ? HTTPText::equalsIgnoringCase(connection->view(), "Keep-Alive")
                            : protocol_ && protocol_->hasPrefix("HTTP/1.1");
    if (!keepAlive_)
        setHeader("Close", "Connection");
}

BaseString* HTTPTransactionAbstract::headerValue(const char* name) const
{
    if (!receivedHeaders_ || !name)
        return nullptr;
    return receivedHeaders_->objectForKey(HTTPText::lowercaseASCII(name, static_cast<uint32_t>(std::strlen(name))));
}

// ---- chunked bodies -----------------------------------------------------------------

bool HTTPTransactionAbstract::readChunkedBody(IOAbstract* sink)
{
    if (!sink || !connection_)
        return false;
    std::string block(32768, '\0');
    int64_t total = 0;
    // One pace for the whole body, its size lines included.
    const std::shared_ptr<HTTPBodyPace> pace = newBodyPace();
    for (;;) {
        // There is no overall deadline for the body (the 0), just the limit on each wait and the
        // shared pace.
        if (readLine(kMaximumChunkLineLength, 0, pace.get()) != LineResult::complete)
            return false;
        // The size in hexadecimal, perhaps followed by ";" and extensions.
        std::string_view line(lineBuffer_->bytes(), lineBuffer_->length() - 2);
        // The view points into the line buffer, which the next readLine overwrites, so the size
        // has to be worked out before anything more is read.
        line = line.substr(0, line.find(';'));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        // Fifteen hexadecimal digits stay below 2^60, so the size fits an int64_t. For "1a;x=y"
        // the loop below computes 1 * 16 + 10 = 26.
        if (line.empty() || line.size() > 15)
            return false;
        int64_t size = 0;
        for (char c : line) {
            const int digit = HTTPText::hexDigitValue(c);
            if (digit < 0)
                return false;
            size = size * 16 + digit;
        }
        if (size == 0)
            break;
        total += size;
        // Checked before the chunk's data is read. Earlier chunks are already in the sink by then,
        // so after a false result a caller must treat its contents as incomplete.
        if (total > maximumBodyLength_)
            return false;
        // This reader ends at the chunk's last byte, which leaves the CRLF behind the data for
        // readLine.
        auto* chunk = new (0) HTTPBodyReader(connection_, size, waitLimit(), pace);
        while (chunk->remaining() > 0) {
            uint32_t count = static_cast<uint32_t>(block.size());
            if (!chunk->read(block.data(), count) || !sink->write(block.data(), count))
                return false;
        }
        // Just a CRLF may follow the data. The limit of 3 lets one stray byte and a CRLF complete
        // the line, which the length test then refuses; longer leftovers end as too long.
        if (readLine(3, 0, pace.get()) != LineResult::complete || lineBuffer_->length() != 2)
            return false;
    }
    // The trailer: header lines up to an empty one.
    for (uint32_t length = 0;;) {
        if (readLine(kMaximumChunkLineLength, 0, pace.get()) != LineResult::complete)
            return false;
        if (lineBuffer_->length() == 2)
            break;
        // Trailer lines are counted against the header block limit and then dropped; they do not
        // join the received headers.
        length += lineBuffer_->length();
        if (length > kMaximumHeaderBlockLength)
            return false;
    }
    bodyPending_ = false;
    return true;
}

// ---- writing -------------------------------------------------------------------------

void HTTPTransactionAbstract::setContentType(BaseString* type)
{
    setRetained(contentType_, type);
}

bool HTTPTransactionAbstract::setHeader(BaseString* value, BaseString* name)
{
    if (!value || !name || name->isEmpty() || HTTPText::containsLineBreak(name->view()) ||
        HTTPText::containsLineBreak(value->view()))
        return false;
    outgoingHeaders_->setObjectForKey(value, name);
    return true;
}

bool HTTPTransactionAbstract::setHeader(const char* value, const char* name)
{
    if (!value || !name)
        return false;
    return setHeader(new (0) BaseString(value), new (0) BaseString(name));
}

bool HTTPTransactionAbstract::sendHeaders()
{
    return sendHeadersWithBody(nullptr, 0);
}

bool HTTPTransactionAbstract::sendHeadersWithBody(const void* bytes, uint32_t count)
{
    if (!contentType_)
        setContentType(mimeTypeForExtension(BaseString::fromLiteral("html")));
    // writeStartLine appends to this text, so it must exist first. Headers set by that call are
    // still in time for the loop below.
    outgoingHeaderText_ = new BaseString(512u);
    writeStartLine();
    setHeader(contentType_, BaseString::fromLiteral("Content-Type"));
    // The length has to be set beforehand: the initial 0 announces an empty body, while -1 leaves
    // the header out, as an answer of unknown length needs.
    if (contentLength_ >= 0)
        setHeader(BaseString::stringWithFormat("%lld", static_cast<long long>(contentLength_)),
                  BaseString::fromLiteral("Content-Length"));
    setHeader(BaseDate::stringFromTimestamp(static_cast<int64_t>(BaseDate::currentTime()), 1),
              BaseString::fromLiteral("Date"));
    if (keepAlive_)
        setHeader("Keep-Alive", "Connection");
    // These are set after writeStartLine and after the caller's own headers, so they replace
    // earlier values stored under the same names.
    setHeader("no-cache", "Pragma");
    setHeader("no-cache", "Cache-Control");
    setHeader("-1", "Expires");
    for (BaseTypedDictionary<BaseString>::ConstIterator header(outgoingHeaders_); header; header.next())
        outgoingHeaderText_->appendFormat("%S: %S\r\n", header.key(), header.value());
    outgoingHeaderText_->appendBytes("\r\n", 2);
    // Without an I/O time limit the header block is sent only if the socket
    // takes it at once, unlike a body: then the two go separately.
    const bool together = count && ioTimeout_ > 0;
    if (together)
        outgoingHeaderText_->appendBytes(static_cast<const char*>(bytes), static_cast<int>(count));
    bool sent = connection_ && connection_->writeWithTimeout(outgoingHeaderText_->bytes(),
                                                             outgoingHeaderText_->length(), ioTimeout_);
    // The text exists just for the length of this call, and is dropped whether or not the write
    // succeeded.
    release(outgoingHeaderText_);
    outgoingHeaderText_ = nullptr;
    if (sent && count && !together)
        sent = writeBytes(bytes, count);
    return sent;
}

bool HTTPTransactionAbstract::writeBytes(const void* bytes, uint32_t count)
{
    return connection_ && connection_->writeWithTimeout(bytes, count, waitLimit());
}

BaseString* HTTPTransactionAbstract::mimeTypeForExtension(const BaseString* extension)
{
    // "JPG" becomes "jpg" and finds image/jpeg. A null extension becomes the empty key, which
    // holds the default type.
    BaseString* key = extension ? HTTPText::lowercaseASCII(extension->bytes(), extension->length())
                                : BaseString::fromLiteral("");
    // Held over both the creation of the table and the lookups, since this static method can be
    // called from several threads.
    std::lock_guard<std::recursive_mutex> guard(mimeTableLock());
    BaseDictionary* table = mimeTable();
    auto* type = static_cast<BaseString*>(table->objectForKey(key));
    return type ? type : static_cast<BaseString*>(table->objectForCStringKey(""));
}
