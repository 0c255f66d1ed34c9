// An asynchronous URL load over libcurl. The transfer runs on a worker
// thread of its own; every event reaches the delegate through the run loop
// of the thread that started the connection, which must run its loop. A
// connection is used, cancelled and released on that thread. Redirects are
// followed; libcurl's handle comes from CurlEasyHandle, so only http and
// https are loaded and HTTPS verifies the peer and the host name against the
// one trust file of the program (CurlTrustFile).
#pragma once

#include <memory>
#include <thread>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSURLConnectionDelegate.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/Ref.h"

// The domain of a failed load's error; its code is libcurl's.
inline constexpr char NSURLErrorDomain[] = "NSURLErrorDomain";

class NSURLConnection : public NSObject {
public:
    // Starts the load at once. The delegate is not retained: it cancels the
    // connection before it goes.
    static Ref<NSURLConnection> connectionWithRequest(const NSURLRequest* request, NSURLConnectionDelegate* delegate);
    // Ends the load and waits for its worker; the delegate hears nothing more.
    ~NSURLConnection() override;

    // The delegate hears nothing more; the transfer stops soon after.
    void cancel();

    struct Transfer;

private:
    NSURLConnection(const NSURLRequest* request, NSURLConnectionDelegate* delegate);

    std::shared_ptr<Transfer> transfer_;
    std::thread worker_;
};
