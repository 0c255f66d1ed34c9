/*
 * Lets the base class serve GET and HEAD, and answers other methods, or a request without one,
 * with 405.
 */
#include "app/documents/PelindorHTTPResponse.h"

#include "qlx/core/BaseString.h"

bool PelindorHTTPResponse::isSupportedMethod()
{
    return method_ && (method_->view() == "GET" || method_->view() == "HEAD");
}

bool PelindorHTTPResponse::leavesBodyToHandler()
{
    return !isSupportedMethod();
}

void PelindorHTTPResponse::handleRequest()
{
    if (isSupportedMethod()) {
        HTTPResponseWeb::handleRequest();
        return;
    }
    // The value is passed before the header's name.
    setHeader("GET, HEAD", "Allow");
    sendStatusAnswer(405);
}
