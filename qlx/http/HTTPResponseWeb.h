// HTTPResponseWeb, the responder that serves the files under its server's
// root: a request path ending with "/" asks for that folder's "index.html";
// a missing file or a folder is 404. "GET", "POST" and any other method get
// the file; "HEAD" gets the same headers without the body. When the server
// asks for authentication, a request must pass the digest check first.
#pragma once

#include "qlx/http/HTTPResponseAbstract.h"

class HTTPResponseWeb : public HTTPResponseAbstract {
public:
    using HTTPResponseAbstract::HTTPResponseAbstract;

    // True for "GET", "HEAD" and "POST".
    bool isSupportedMethod() override;
    using HTTPResponseAbstract::handleRequest;
    void handleRequest() override;
    // Answers with the file: its MIME type by extension, its size, its
    // bytes. Null or a folder: 404; a file that cannot be opened: 403. A
    // file that comes out shorter than announced ends the connection after
    // it. Prints "Sending <name> - mime <type>" on the standard output.
    void sendFile(BaseFile* file);
};
