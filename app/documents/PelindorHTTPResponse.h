// PelindorHTTPResponse, the responder of the web-transfer page's server: the
// site's files to "GET" and "HEAD". The page's own requests (its uploads
// among them) are not served yet, so any other method is answered 405 with
// "Allow: GET, HEAD" rather than with the file, which would tell an upload
// it worked; its body is left unread and the connection closes after the
// answer.
#pragma once

#include "qlx/http/HTTPResponseWeb.h"

class PelindorHTTPResponse : public HTTPResponseWeb {
public:
    using HTTPResponseWeb::HTTPResponseWeb;

    // True for "GET" and "HEAD".
    bool isSupportedMethod() override;
    // A refused request's body is not read.
    bool leavesBodyToHandler() override;
    using HTTPResponseWeb::handleRequest;
    void handleRequest() override;
};
