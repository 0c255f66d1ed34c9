#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"

class NSURLConnection;

// What a connection tells its delegate, on the run loop of the thread that
// started it: the response's HTTP status once, before any data; the body in
// chunks; then either the end of the load or the failure.
class NSURLConnectionDelegate {
public:
    virtual ~NSURLConnectionDelegate() = default;
    virtual void connectionDidReceiveResponse(NSURLConnection* connection, long statusCode) = 0;
    virtual void connectionDidReceiveData(NSURLConnection* connection, NSData* data) = 0;
    virtual void connectionDidFinishLoading(NSURLConnection* connection) = 0;
    virtual void connectionDidFailWithError(NSURLConnection* connection, NSError* error) = 0;
};
