/*
 * Answers each newResponse call with a new PelindorHTTPResponse bound to this server.
 */
#include "app/documents/PelindorWebServer.h"

#include "app/documents/PelindorHTTPResponse.h"

HTTPResponseAbstract* PelindorWebServer::newResponse(IODriverAbstract* client)
{
    return new PelindorHTTPResponse(this, client);
}
