#include "qlx/http/HTTPResponseWeb.h"

#include <algorithm>
#include <cstdio>

#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/http/WebServer.h"

namespace {

constexpr uint32_t kFileBlockLength = 8192;

}  // namespace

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
    std::printf("Sending %s - mime %s\n", file->name()->cString(), type->cString());
    std::fflush(stdout);
    if (!file->open(true)) {
        sendStatusAnswer(403);
        return;
    }
    setContentType(type);
    statusCode_ = 200;
    contentLength_ = file->size();
    int64_t sent = 0;
    if (sendHeaders() && !isHeadRequest()) {
        const char* block = nullptr;
        uint32_t count;
        while (sent < contentLength_ && (count = file->readChunk(kFileBlockLength, block)) != 0) {
            count = static_cast<uint32_t>(std::min<int64_t>(count, contentLength_ - sent));
            if (!writeBytes(block, count))
                break;
            sent += count;
        }
        // A file that changed while it was sent would leave the client
        // waiting for bytes, or reading them as the next answer.
        if (sent != contentLength_)
            keepAlive_ = false;
    }
    file->closeFile();
}
