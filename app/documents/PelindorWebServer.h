// PelindorWebServer, the web-transfer page's server: a web server whose
// connections are served by PelindorHTTPResponse.
#pragma once

#include "qlx/http/WebServer.h"

class PelindorWebServer : public WebServer {
public:
    // A PelindorHTTPResponse.
    HTTPResponseAbstract* newResponse(IODriverAbstract* client) override;
};
