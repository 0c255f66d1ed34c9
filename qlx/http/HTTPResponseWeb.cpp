#include "qlx/http/HTTPResponseWeb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/FileDescriptor.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/http/WebServer.h"
#include "qlx/net/IODriverAbstract.h"

bool HTTPResponseWeb::isSupportedMethod()
{
    return method_ && (method_->view() == "GET" || method_->view() == "HEAD" || method_->view() == "POST");
}

void HTTPResponseWeb::handleRequest()
{
    if (server_ && server_->authenticationEnabled() && !checkDigest()) {
        sendDigestChallenge();
        return;
    }
    if (path_->hasSuffix("/"))
        path_->appendBytes("index.html");
    sendFile(fileForPath(nullptr));
}

void HTTPResponseWeb::sendFile(BaseFile* file)
{
    if (!file || file->isDirectory()) {
        sendStatusAnswer(404);
        return;
    }
    BaseString* type = mimeTypeForExtension(file->name()->pathExtension());
    // Standard output keeps its own buffer: a line per answer costs no
    // write of its own when it goes to a file or a pipe.
    std::printf("Sending %s - mime %s\n", file->name()->cString(), type->cString());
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
        sendHeaders();
        return;
    }
    int64_t sent = 0;
    if (contentLength_ <= kSmallFileLength) {
        // Headers and file in one piece.
        smallFile_.resize(static_cast<std::size_t>(contentLength_));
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
        sent = contentLength_;
        connection_->writeFileWithTimeout(content.get(), 0, sent, waitLimit());
    }
    // A file that changed while it was sent would leave the client waiting
    // for bytes, or reading them as the next answer.
    if (sent != contentLength_)
        keepAlive_ = false;
}
