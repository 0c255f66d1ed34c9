/*
 * Makes a web server into a WebDAV one by starting with authentication on and answering clients
 * with HTTPResponseDAV.
 */
#include "qlx/http/WebDAVServer.h"

#include "qlx/http/HTTPResponseDAV.h"

WebDAVServer::WebDAVServer()
{
    setAuthenticationEnabled(true);
}

HTTPResponseAbstract* WebDAVServer::newResponse(IODriverAbstract* client)
{
    return new HTTPResponseDAV(this, client);
}

const char* WebDAVServer::className() const
{
    return "WebDAVServer";
}
