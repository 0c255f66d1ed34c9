#include "qlx/http/HTTPResponseWeb.h"


#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/http/WebServer.h"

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
    Diagnostics::reportFormat(Diagnostics::Level::info, "qlx.http", "Sending %s - mime %s", file->name()->cString(),
                              type->cString());
    sendFileContent(file, type);
}
