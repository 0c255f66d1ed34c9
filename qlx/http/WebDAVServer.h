// WebDAVServer, a web server whose connections are served by
// HTTPResponseDAV: a folder of the device as a network drive. Digest
// authentication starts on; whoever runs it over a folder the user shares
// switches it off before starting.
#pragma once

#include "qlx/http/WebServer.h"

class WebDAVServer : public WebServer {
public:
    WebDAVServer();

    // An HTTPResponseDAV.
    HTTPResponseAbstract* newResponse(IODriverAbstract* client) override;
    const char* className() const override;
};
