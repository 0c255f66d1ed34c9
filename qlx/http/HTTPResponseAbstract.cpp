/*
 * Runs the server's side of one client connection: run() reads a request, has it answered, and
 * repeats while the connection is kept alive. parseStartLine leaves the method, raw target and
 * normalised path in members that the answering methods read. An answer is prepared in
 * statusCode_, contentLength_ and the headers before sendHeaders or sendHeadersWithBody is called.
 * File lookups pass through HTTPRequestPath to stay inside the server's root. For digest login,
 * checkDigest comes before sendDigestChallenge, which reads the nonceStale_ it leaves.
 */
#include "qlx/http/HTTPResponseAbstract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "platform/posix/FileDescriptor.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/files/BaseFile.h"
#include "qlx/http/HTTPRequestPath.h"
#include "qlx/http/HTTPText.h"
#include "qlx/http/LoginManager.h"
#include "qlx/http/WebServer.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/net/IOSocketTCP.h"

namespace {

constexpr const char* kServerBanner = "Keldar/1.0 (HTTP server for embedded systems)";
// A nonce: the issue time as 16 hexadecimal digits, then 32 of its digest.
constexpr std::size_t kNonceTimeDigits = 16;
constexpr std::size_t kNonceLength = kNonceTimeDigits + 32;
// Bytes read and dropped before a connection closes, so that a client's
// unread request does not turn the close into a reset that loses the answer.
constexpr uint32_t kDrainLength = 65536;

struct StatusText {
    int32_t code;
    const char* text;
};

// statusText searches this table; a code without a row goes out as a 500 status line, so a new
// status needs its row here.
const StatusText kStatusTexts[] = {
    {200, "200 OK"},
    {201, "201 Created"},
    {204, "204 No Content"},
    {206, "206 Partial content"},
    {207, "207 Multi-status"},
    {304, "304 Not Modified"},
    {400, "400 Bad Request"},
    {401, "401 Unauthorized"},
    {403, "403 Forbidden"},
    {404, "404 Not Found"},
    {405, "405 Method Not Allowed"},
    {408, "408 Request Timeout"},
    {409, "409 Conflict"},
    {412, "412 Precondition Failed"},
    {413, "413 Payload Too Large"},
    {414, "414 URI Too Long"},
    {431, "431 Request Header Fields Too Large"},
};

// "HTTP/" followed by a digit, "." and a digit.
bool isHTTPVersion(std::string_view text)
{
    // The length is tested first, which keeps the fixed indexes in range; "HTTP/1.1" has exactly 8
    // characters.
    return text.size() == 8 && text.compare(0, 5, "HTTP/") == 0 && text[5] >= '0' && text[5] <= '9' &&
           text[6] == '.' && text[7] >= '0' && text[7] <= '9';
}

// The parameters of a "Digest" credential, names in lower case; quoted
// values lose their quotes and backslash escapes. False when the scheme is
// not "Digest" or the list is malformed.
bool parseDigestParameters(std::string_view header, std::map<std::string, std::string>& parameters)
{
    constexpr std::string_view scheme = "digest";
    // The scheme must be followed by a blank, so a longer word that merely begins with "digest" is
    // not accepted. The size test keeps the index valid when the header ends there.
    if (!HTTPText::hasPrefixIgnoringCase(header, scheme) || header.size() == scheme.size() ||
        (header[scheme.size()] != ' ' && header[scheme.size()] != '\t'))
        return false;
    std::size_t i = scheme.size();
    auto skip = [&](std::string_view characters) {
        while (i < header.size() && characters.find(header[i]) != std::string_view::npos)
            ++i;
    };
    // Each pass reads one name and value. Leading commas are skipped with the blanks, so empty
    // list items do no harm, and reaching the end is a success only if at least one parameter was
    // stored.
    for (;;) {
        skip(" \t,");
        if (i >= header.size())
            return !parameters.empty();
        const std::size_t nameStart = i;
        while (i < header.size() && HTTPText::isTokenCharacter(header[i]))
            ++i;
        std::string name(header.substr(nameStart, i - nameStart));
        skip(" \t");
        if (name.empty() || i >= header.size() || header[i] != '=')
            return false;
        ++i;
        skip(" \t");
        std::string value;
        if (i < header.size() && header[i] == '"') {
            for (++i; i < header.size() && header[i] != '"'; ++i) {
                // A backslash is dropped and the byte after it taken as it is, so a\"b inside
                // quotes gives a"b and the escaped quote does not end the value.
                if (header[i] == '\\' && i + 1 < header.size())
                    ++i;
                value.push_back(header[i]);
            }
            if (i >= header.size())
                return false;  // no closing quote
            ++i;
        } else {
            const std::size_t valueStart = i;
            while (i < header.size() && HTTPText::isTokenCharacter(header[i]))
                ++i;
            value = header.substr(valueStart, i - valueStart);
        }
        for (char& c : name)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        // Names are stored in lower case to match the lookups in checkDigest; when a name is
        // repeated, its last value wins.
        parameters[name] = value;
        skip(" \t");
        if (i < header.size() && header[i] != ',')
            return false;
    }
}

// Null means the parameter was absent; one sent with an empty value gives an empty string.
// checkDigest relies on the difference for the optional parameters.
BaseString* parameter(const std::map<std::string, std::string>& parameters, const char* name)
{
    auto found = parameters.find(name);
    if (found == parameters.end())
        return nullptr;
    return new (0) BaseString(found->second.data(), static_cast<int>(found->second.size()));
}

}  // namespace

// The connection works with the limits the server had when it was accepted here, as they are
// copied once. The server is told last, when they are in place, and stays retained until the
// destructor has reported the end.
HTTPResponseAbstract::HTTPResponseAbstract(WebServer* server, IODriverAbstract* client)
    : HTTPTransactionAbstract(client), BaseThread(true), server_(retain(server))
{
    if (server_) {
        ioTimeout_ = server_->connectionTimeLimit();
        requestTimeLimit_ = server_->connectionTimeLimit();
        maximumBodyLength_ = server_->maximumBodyLength();
        minimumBodyRate_ = server_->minimumBodyRate();
        server_->responseDidStart(this);
    }
}

HTTPResponseAbstract::~HTTPResponseAbstract()
{
    // Reported before the release, which may give up the last reference to the server.
    if (server_)
        server_->responseDidEnd(this);
    release(server_);
}

const char* HTTPResponseAbstract::className() const
{
    return "HTTPResponseAbstract";
}

// ---- reading requests ----------------------------------------------------------

bool HTTPResponseAbstract::parseStartLine(BaseTypedArray<BaseString>* parts)
{
    if (!parts || parts->count() != 3)
        return false;
    BaseString* method = parts->objectAtIndex(0);
    BaseString* target = parts->objectAtIndex(1);
    BaseString* protocol = parts->objectAtIndex(2);
    // Both checks come before the members are set, so a line that fails them changes none of them.
    if (!HTTPText::isToken(method->view()) || !isHTTPVersion(protocol->view()))
        return false;
    // The method is kept even if the path is refused below, so a refused HEAD request still gets
    // an answer without a body.
    setRetained(method_, method);
    setRetained(target_, target);
    setRetained(protocol_, protocol);
    int refusal = 400;
    BaseString* path = HTTPRequestPath::pathFromTarget(target, &refusal);
    if (!path) {
        // run() sends this as the status: 403 for a path that climbs above the top, 400 for the
        // other refusals.
        readError_ = refusal;
        return false;
    }
    setRetained(path_, path);
    return true;
}

void HTTPResponseAbstract::prepareHeaders()
{
    takeKeepAliveFromHeaders();
    // setHeader takes the value first and the name second. "none" tells clients that byte ranges
    // are not served.
    setHeader("none", "Accept-Ranges");
}

void HTTPResponseAbstract::willReadBody(int64_t)
{
    // A client that sends this expectation may hold its body back until it sees the interim
    // answer. That answer is written directly, since it precedes the real status line and headers.
    // A request with another protocol version gets none.
    const BaseString* expectation = headerValue("expect");
    if (expectation && HTTPText::equalsIgnoringCase(expectation->view(), "100-continue") && protocol_ &&
        protocol_->view() == "HTTP/1.1") {
        static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        // A failed write closes the connection, which ends the exchange.
        (void)writeBytes(kContinue, sizeof kContinue - 1);
    }
}

void HTTPResponseAbstract::run()
{
    IOSocketAbstract::ignoreBrokenPipe();
    // A client waits for each answer before it asks again: nothing is
    // gained by holding back the last piece of one.
    if (auto* socket = dynamic_cast<IOSocketTCP*>(connection_))
        socket->setNoDelay(true);
    for (;;) {
        // One pool for each request frees its temporary strings at the end of the pass, so a
        // long-lived connection does not pile them up.
        BaseAutoreleasePool pool;
        reset();
        readMessage();
        if (!connection_->isConnected())
            break;
        // Tested before method_, because a failed read can leave method_ null and must still be
        // answered. closeAfterAnswer has to come first, so that its header goes out with the
        // answer; the connection then ends, as the start of a next request can no longer be relied
        // on.
        if (readError_) {
            closeAfterAnswer();
            sendStatusAnswer(readError_);
            break;
        }
        if (!method_)
            break;  // nothing arrived within the time limit
        handleRequest();
        // Body bytes nobody read would be taken for the next request.
        if (bodyPending_)
            keepAlive_ = false;
        if (!keepAlive_ || !connection_->isConnected())
            break;
    }
    char scrap[4096];
    // Each pass counts as a full 4096 bytes however few arrive, so at most 65536 / 4096 = 16 reads
    // are made. With the zero timeout and the test for available data, a silent client does not
    // delay the close.
    for (uint32_t drained = 0; drained < kDrainLength && connection_->hasDataAvailable(); drained += sizeof scrap) {
        uint32_t count = sizeof scrap;
        if (!connection_->readWithTimeout(scrap, count, 0))
            break;
    }
    (void)connection_->close();
}

// ---- answering ---------------------------------------------------------------------

bool HTTPResponseAbstract::isSupportedMethod()
{
    return false;
}

// This version serves nothing and answers every request with 400, in line with isSupportedMethod,
// which accepts no method.
void HTTPResponseAbstract::handleRequest()
{
    sendStatusAnswer(400);
}

void HTTPResponseAbstract::writeStartLine()
{
    // In these formats "%S" takes a BaseString and "%s" a C string.
    outgoingHeaderText_->appendFormat("HTTP/1.1 %S\r\n", statusText(statusCode_));
    setHeader(kServerBanner, "Server");
}

BaseString* HTTPResponseAbstract::statusText(int32_t code)
{
    for (const StatusText& status : kStatusTexts) {
        if (status.code == code)
            return BaseString::stringWithCString(status.text);
    }
    return BaseString::fromLiteral("500 Internal Server Error");
}

bool HTTPResponseAbstract::isHeadRequest() const
{
    // method_ is null when no valid start line was read; such a request is answered with a body.
    return method_ && method_->view() == "HEAD";
}

void HTTPResponseAbstract::sendStatusAnswer(int32_t code)
{
    statusCode_ = code;
    BaseString* text = statusText(code);
    // The length is set for HEAD as well, so its headers match those of an answer that carries the
    // text.
    contentLength_ = text->length();
    if (isHeadRequest())
        // A failed write closes the connection, which ends the exchange.
        (void)sendHeaders();
    else
        (void)sendHeadersWithBody(text->bytes(), text->length());
}

void HTTPResponseAbstract::closeAfterAnswer()
{
    // Call this before the headers are sent: the flag ends the loop in run(), while the header
    // tells the client.
    keepAlive_ = false;
    setHeader("Close", "Connection");
}

BaseString* HTTPResponseAbstract::fullPathForPath(BaseString* path)
{
    BaseString* root = server_ ? server_->rootPath() : nullptr;
    // A null `path` means the request's own path_, which parseStartLine has already normalised. A
    // path from elsewhere is normalised here, and a ".." above the top makes it null.
    BaseString* relative = path ? HTTPRequestPath::normalizedPath(path) : path_;
    if (!root || !relative)
        return nullptr;
    BaseString* full = root->stringByAppendingPathComponent(relative);
    // Normalising deals with ".." in the text only; this check also follows symbolic links, so a
    // link that leads out of the root gives null.
    return HTTPRequestPath::isInsideRoot(root, full) ? full : nullptr;
}

BaseFile* HTTPResponseAbstract::fileForPath(BaseString* path)
{
    BaseString* full = fullPathForPath(path);
    if (!full)
        return nullptr;
    auto* file = new (0) BaseFile(full, BaseFileModeAny);
    if (!file->exists())
        return nullptr;
    // Only the request's own path is changed, and in place: "/docs" becomes "/docs/" once it
    // proves to be a folder, so later users of path_ see the folder form.
    if (!path && file->isDirectory() && !path_->hasSuffix("/"))
        path_->appendBytes("/", 1);
    return file;
}

void HTTPResponseAbstract::sendFileContent(BaseFile* file, BaseString* type)
{
    // The size is taken from the open descriptor and not from the path, so the length and the
    // bytes belong to the same file even if the path is replaced meanwhile.
    FileDescriptor content(::open(file->path()->cString(), O_RDONLY | O_CLOEXEC));
    struct stat status;
    if (!content.isValid() || ::fstat(content.get(), &status) != 0) {
        sendStatusAnswer(403);
        return;
    }
    setContentType(type);
    statusCode_ = 200;
    contentLength_ = status.st_size;
    if (isHeadRequest()) {
        (void)sendHeaders();  // a failed write closes the connection
        return;
    }
    int64_t sent = 0;
    if (contentLength_ <= kSmallFileLength) {
        // Headers and file in one piece.
        smallFile_.resize(static_cast<std::size_t>(contentLength_));
        // pread may return less than was asked for, so the loop goes on from `sent`. An
        // interrupted call is repeated; an end of file or another error stops it. If a file of
        // 1000 bytes shrinks to 600, `sent` stays at 600 and the mismatch below ends keep-alive.
        while (sent < contentLength_) {
            const ssize_t got = ::pread(content.get(), smallFile_.data() + sent,
                                        static_cast<std::size_t>(contentLength_ - sent), static_cast<off_t>(sent));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            sent += got;
        }
        if (!sendHeadersWithBody(smallFile_.data(), static_cast<uint32_t>(sent)))
            sent = 0;
    } else if (sendHeaders()) {
        // The full length is recorded without looking at the result of the write, because a
        // failure shows in run() as a closed connection. If the headers fail, `sent` stays 0.
        sent = contentLength_;
        (void)connection_->writeFileWithTimeout(content.get(), 0, sent, waitLimit());  // a failed write closes the connection
    }
    // A file that changed while it was sent would leave the client waiting
    // for bytes, or reading them as the next answer.
    if (sent != contentLength_)
        keepAlive_ = false;
}

// ---- digest authentication ------------------------------------------------------------

BaseString* HTTPResponseAbstract::nonceForTime(int64_t issued)
{
    // The digest binds the issue time to the client's address and the server's secret. No list of
    // issued nonces is needed: checkDigest calls this again with the time it reads from the nonce
    // and compares.
    BaseString* peer = connection_ ? connection_->peerAddress() : nullptr;
    BaseString* text = BaseString::stringWithFormat("%S:%lld:%S", peer ? peer : BaseString::fromLiteral(""),
                                                    static_cast<long long>(issued),
                                                    server_ ? server_->nonceSecret() : nullptr);
    // The time is padded to 16 digits, so 255 is written as 00000000000000ff and the digest begins
    // at a fixed place.
    return BaseString::stringWithFormat("%016llx%S", static_cast<unsigned long long>(issued), BaseMD5::md5OfString(text));
}

BaseString* HTTPResponseAbstract::nonce()
{
    return nonceForTime(static_cast<int64_t>(BaseDate::currentTime()));
}

bool HTTPResponseAbstract::checkDigest()
{
    // Cleared first, so that a stale nonce in an earlier request does not mark the challenge for
    // this one.
    nonceStale_ = false;
    const BaseString* authorization = headerValue("authorization");
    std::map<std::string, std::string> parameters;
    if (!authorization || !method_ || !target_ || !server_ ||
        !parseDigestParameters(authorization->view(), parameters))
        return false;
    BaseString* user = parameter(parameters, "username");
    BaseString* realm = parameter(parameters, "realm");
    BaseString* uri = parameter(parameters, "uri");
    BaseString* clientNonce = parameter(parameters, "nonce");
    BaseString* response = parameter(parameters, "response");
    BaseString* cnonce = parameter(parameters, "cnonce");
    BaseString* nc = parameter(parameters, "nc");
    BaseString* qop = parameter(parameters, "qop");
    BaseString* algorithm = parameter(parameters, "algorithm");
    BaseString* password = LoginManager::sharedManager(6)->digestPassword();
    if (!user || !realm || !uri || !clientNonce || !response || !password)
        return false;
    // The credential must be for this very request, with what was offered.
    if (!BaseObject::areEqual(uri, target_) || (qop && (qop->view() != "auth" || !cnonce || !nc)) ||
        (algorithm && !HTTPText::equalsIgnoringCase(algorithm->view(), "MD5")))
        return false;

    // The nonce must be one this server issued for this client.
    const std::string_view nonceText = clientNonce->view();
    uint64_t issued = 0;
    if (nonceText.size() != kNonceLength)
        return false;
    // Each digit shifts the value by four bits, so "ff" gives 15 * 16 + 15 = 255. Sixteen digits
    // fill the 64 bits exactly and cannot overflow.
    for (std::size_t i = 0; i < kNonceTimeDigits; ++i) {
        const int digit = HTTPText::hexDigitValue(nonceText[i]);
        if (digit < 0)
            return false;
        issued = issued * 16 + static_cast<uint64_t>(digit);
    }
    // A changed time or another client address gives a different digest. Upper-case time digits
    // fail too, since the rebuilt nonce has lower-case ones.
    if (!HTTPText::constantTimeEquals(nonceForTime(static_cast<int64_t>(issued))->view(), nonceText))
        return false;

    // The server's own realm goes into the hash, so a credential computed for a different realm
    // does not match.
    BaseString* expected = WebServer::digestResponse(user, password, BaseString::stringWithCString(kDigestRealm), uri,
                                                     method_, clientNonce, cnonce, nc, qop);
    // Clients may write the hexadecimal digits in upper case, so they are lowered before the exact
    // comparison.
    BaseString* given = HTTPText::lowercaseASCII(response->bytes(), response->length());
    if (!HTTPText::constantTimeEquals(expected->view(), given->view()))
        return false;
    const double age = BaseDate::currentTime() - static_cast<double>(static_cast<int64_t>(issued));
    // Age is judged last, so a nonce is reported as stale only to a client that has proved it
    // knows the password. One second of negative age is tolerated in case the clock is set back
    // slightly.
    if (age > server_->nonceLifetime() || age < -1) {
        nonceStale_ = true;  // right credentials, old nonce: the client may simply retry
        return false;
    }
    return true;
}

void HTTPResponseAbstract::sendDigestChallenge()
{
    statusCode_ = 401;
    // The challenge has no body, and the explicit zero length lets the client send its next
    // request on the same connection.
    contentLength_ = 0;
    BaseString* challenge = BaseString::stringWithFormat(
        "Digest realm=\"%s\", algorithm=\"MD5\", nonce=\"%S\", qop=\"auth\"", kDigestRealm, nonce());
    // This tells the client to repeat the request with the new nonce and the same password,
    // without asking the user again.
    if (nonceStale_)
        challenge->appendBytes(", stale=true");
    setHeader(challenge, BaseString::fromLiteral("WWW-Authenticate"));
    (void)sendHeaders();  // a failed write closes the connection
}
