// A scripted HTTP(S) server on 127.0.0.1 for the client's tests (header only,
// not part of the library): fixed resources, ranges honoured (416 past the
// end) or ignored, a
// body that can be held after its first bytes until the test lets it go,
// and TLS with a certificate for "localhost" signed by a test CA made with
// the openssl tool. Connections are served one at a time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/foundation/DeviceHomeTestSupport.h"

// A CA and a "localhost" certificate it signed, in a temporary folder.
class TestCertificates {
public:
    // Runs openssl three times through the shell: a self-signed CA, a server key with its signing
    // request, then the CA's signature on that request. A step that fails leaves ok() false and
    // skips the later openssl steps, so tests should look at ok() before using the paths.
    TestCertificates()
    {
        const std::string d = device_.root();
        const std::string quiet = " >/dev/null 2>&1";
        // Elliptic-curve keys: made at once, where RSA keys take the test seconds.
        const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        ok_ = std::system(("openssl req -x509" + key + " -days 2 -subj /CN=TestCA -keyout " + d + "/ca.key -out " + d +
                           "/ca.pem" + quiet).c_str()) == 0 &&
              std::system(("openssl req" + key + " -subj /CN=localhost -keyout " + d + "/server.key -out " + d +
                           "/server.csr" + quiet).c_str()) == 0;
        // The signing step reads this file. Clients match the host they asked for against
        // subjectAltName, so the name must be the one url() uses for TLS.
        TemporaryDevice::writeFile(d + "/ext.cnf", "subjectAltName=DNS:localhost\n");
        ok_ = ok_ && std::system(("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
                                  "/ca.key -CAcreateserial -days 2 -extfile " + d + "/ext.cnf -out " + d +
                                  "/server.pem" + quiet).c_str()) == 0;
    }
    bool ok() const { return ok_; }
    std::string caFile() const { return device_.root() + "/ca.pem"; }
    std::string certificate() const { return device_.root() + "/server.pem"; }
    std::string key() const { return device_.root() + "/server.key"; }

private:
    // Holds the key and certificate files. The server loads its own during construction, but a
    // client reads caFile() later, so this object must outlive such requests.
    TemporaryDevice device_;
    bool ok_ = false;
};

// Answers requests on a thread of its own while the test thread changes the script and reads what
// was recorded. Each connection carries one request and is then closed. State that both threads
// touch after the start is guarded by mutex_; the listener, port and TLS context are set before
// the thread starts and need no lock.
class ScriptedHttpServer {
public:
    // Plain HTTP, or HTTPS with the certificates' server identity.
    explicit ScriptedHttpServer(const TestCertificates* tls = nullptr)
    {
        ::signal(SIGPIPE, SIG_IGN);
        if (tls) {
            ssl_ = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate_file(ssl_, tls->certificate().c_str(), SSL_FILETYPE_PEM);
            SSL_CTX_use_PrivateKey_file(ssl_, tls->key().c_str(), SSL_FILETYPE_PEM);
        }
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, so the system picks a free one and servers of several tests do not
        // collide.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        // Reads back the port the system chose, which url() needs.
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, because serve() uses the listener and TLS context at once.
        thread_ = std::thread([this] { serve(); });
    }
    // Ends the thread in either place where it may wait: the flag and notification end a held
    // body, and shutting the listener down ends accept. The listener is closed and the context
    // freed only after the join, as the thread uses both until then.
    ~ScriptedHttpServer()
    {
        {
            // The flag changes under the mutex, so a waiter cannot test it, miss the notification
            // and then sleep on.
            std::lock_guard<std::mutex> guard(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
        if (ssl_)
            SSL_CTX_free(ssl_);
    }

    // The URL of a path on this server ("localhost" for TLS, whose
    // certificate names it).
    std::string url(const std::string& path) const
    {
        // The path is appended as it stands, so it must begin with "/" and match the key given to
        // setResource.
        return std::string(ssl_ ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port_) + path;
    }
    // `headers`: further header lines of its answers, each ending "\r\n".
    void setResource(const std::string& path, const std::string& body, const std::string& headers = "")
    {
        // Replaces an earlier resource of the same path. An answer already under way keeps the
        // body it copied.
        std::lock_guard<std::mutex> guard(mutex_);
        resources_[path] = {body, headers};
    }
    void setIgnoresRanges(bool ignores)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ignoresRanges_ = ignores;
    }
    // Bodies stop after this many bytes until releaseBody (-1: never held).
    void holdBodiesAfter(long bytes)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        holdAfter_ = bytes;
    }
    // Bodies go out in pieces of this size with a short pause between them,
    // so that the client reads many small chunks (0: all at once).
    void sendInPiecesOf(size_t bytes)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        pieceSize_ = bytes;
    }
    void releaseBody()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Stays set for the server's life, so later bodies are not held either.
        released_ = true;
        changed_.notify_all();
    }
    // The Range header of the last request ("" without one).
    std::string lastRange()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return lastRange_;
    }
    // The body of the last request ("" without one).
    std::string lastBody()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return lastBody_;
    }
    int requestCount()
    {
        // Counts requests that were read completely, those answered with 404 or 416 included.
        std::lock_guard<std::mutex> guard(mutex_);
        return requests_;
    }

private:
    // A borrowed view of one accepted connection: serve() closes the socket and frees the TLS
    // object. A null ssl means plain HTTP.
    struct Connection {
        int fd;
        SSL* ssl;
        bool send(const char* bytes, size_t length) const
        {
            // One call may take only part of the bytes, so the loop goes on from where the last
            // one stopped.
            while (length > 0) {
                // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE here. SSL_write takes no
                // such flag, which is why the constructor ignores the signal.
                const long sent = ssl ? SSL_write(ssl, bytes, static_cast<int>(length))
                                      : ::send(fd, bytes, length, MSG_NOSIGNAL);
                if (sent <= 0)
                    return false;
                bytes += sent;
                length -= static_cast<size_t>(sent);
            }
            return true;
        }
        long receive(char* bytes, size_t length) const
        {
            return ssl ? SSL_read(ssl, bytes, static_cast<int>(length)) : ::recv(fd, bytes, length, 0);
        }
    };

    void serve()
    {
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            // Also the normal way out, once the destructor has shut the listener down.
            if (fd < 0)
                return;
            Connection connection {fd, nullptr};
            if (ssl_) {
                connection.ssl = SSL_new(ssl_);
                SSL_set_fd(connection.ssl, fd);
                // Without a finished handshake there is no request to answer; the connection is
                // dropped and the next one accepted.
                if (SSL_accept(connection.ssl) == 1)
                    answer(connection);
                SSL_shutdown(connection.ssl);
                SSL_free(connection.ssl);
            } else {
                answer(connection);
            }
            ::close(fd);
        }
    }

    // Reads one whole request, records it and copies the script under the lock, then picks the
    // status and sends head and body. A peer that leaves early just ends the call.
    void answer(const Connection& connection)
    {
        std::string request;
        char chunk[4096];
        // The head may arrive in several reads, and the last of them may already hold part of the
        // body.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const long got = connection.receive(chunk, sizeof chunk);
            if (got <= 0)
                return;
            request.append(chunk, static_cast<size_t>(got));
        }
        const size_t headEnd = request.find("\r\n\r\n") + 4;
        const size_t lengthAt = request.find("\r\nContent-Length: ");
        // When the header is absent, npos is larger than headEnd and the length is 0; a match
        // inside the body is ruled out the same way. 18 is the length of the searched text, and
        // stoul stops at the line end.
        const size_t bodyLength = lengthAt < headEnd ? std::stoul(request.substr(lengthAt + 18)) : 0;
        while (request.size() < headEnd + bodyLength) {
            const long got = connection.receive(chunk, sizeof chunk);
            if (got <= 0)
                return;
            request.append(chunk, static_cast<size_t>(got));
        }
        // In "GET /chart HTTP/1.1" the path starts at 4 and the next space is at 10, which gives
        // the 6 characters "/chart".
        const size_t pathStart = request.find(' ') + 1;
        const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
        std::string range;
        // "Range: bytes=100-" leaves "100-" in range. The search for the line's end starts 2
        // further on, past the line break that begins the match.
        const size_t rangeAt = request.find("\r\nRange: bytes=");
        if (rangeAt != std::string::npos)
            range = request.substr(rangeAt + 15, request.find("\r\n", rangeAt + 2) - rangeAt - 15);
        bool known = false;
        bool ignoresRanges = false;
        long holdAfter = -1;
        size_t pieceSize = 0;
        std::string body = "<html>not here</html>";
        std::string headers;
        {
            // Everything needed is copied here, so the lock is free during sending and the test
            // can call releaseBody while a body is held.
            std::lock_guard<std::mutex> guard(mutex_);
            lastRange_ = range;
            lastBody_ = request.substr(headEnd, bodyLength);
            ++requests_;
            auto found = resources_.find(path);
            known = found != resources_.end();
            if (known) {
                body = found->second.body;
                headers = found->second.headers;
            }
            ignoresRanges = ignoresRanges_;
            holdAfter = holdAfter_;
            pieceSize = pieceSize_;
        }
        std::string status = "200 OK";
        std::string extra;
        if (!known) {
            status = "404 Not Found";
        } else if (!range.empty() && !ignoresRanges && std::stoul(range) >= body.size()) {
            // As servers answer a range past the end: its complete length.
            extra = "Content-Range: bytes */" + std::to_string(body.size()) + "\r\n";
            status = "416 Range Not Satisfiable";
            body = "<html>range not satisfiable</html>";
        } else if (!range.empty() && !ignoresRanges) {
            const size_t from = std::stoul(range);
            extra = "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
                    std::to_string(body.size()) + "\r\n";
            status = "206 Partial Content";
            body = body.substr(from);
        }
        // Content-Length states the whole body even when it will be held, so the client keeps
        // waiting for the rest.
        const std::string head = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\n" + extra + headers + "Connection: close\r\n\r\n";
        if (!connection.send(head.data(), head.size()))
            return;
        // The bytes sent before the hold: 10 for a hold at 10 in a body of 1000. A hold at or past
        // the body's end has no effect.
        size_t first = body.size();
        if (holdAfter >= 0 && static_cast<size_t>(holdAfter) < first)
            first = static_cast<size_t>(holdAfter);
        if (!sendPaced(connection, body.data(), first, pieceSize))
            return;
        if (first < body.size()) {
            std::unique_lock<std::mutex> lock(mutex_);
            // Waiting gives the mutex up, so releaseBody and the destructor can get in. On
            // stopping, the rest is never sent.
            changed_.wait(lock, [this] { return released_ || stopping_; });
            if (stopping_)
                return;
        }
        sendPaced(connection, body.data() + first, body.size() - first, pieceSize);
    }

    static bool sendPaced(const Connection& connection, const char* bytes, size_t length, size_t pieceSize)
    {
        if (pieceSize == 0)
            return connection.send(bytes, length);
        // With 10 bytes in pieces of 4, this sends 4, 4 and 2, pausing before the second and the
        // third.
        for (size_t sent = 0; sent < length; sent += pieceSize) {
            if (sent > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!connection.send(bytes + sent, std::min(pieceSize, length - sent)))
                return false;
        }
        return true;
    }

    SSL_CTX* ssl_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    struct Resource {
        std::string body;
        std::string headers;
    };
    std::map<std::string, Resource> resources_;
    bool ignoresRanges_ = false;
    long holdAfter_ = -1;
    size_t pieceSize_ = 0;
    // Guards the resources, the script settings, the two flags and the recorded request data.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    bool stopping_ = false;
    std::string lastRange_;
    std::string lastBody_;
    int requests_ = 0;
    std::thread thread_;
};
