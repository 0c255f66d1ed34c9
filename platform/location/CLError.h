#pragma once

// The domain and codes of the location service's failures.
inline constexpr char kCLErrorDomain[] = "kCLErrorDomain";

enum CLError {
    kCLErrorLocationUnknown = 0,  // no fix can be had from the source
    kCLErrorDenied = 1,           // the user refused, or the service is off
    kCLErrorNetwork = 2,          // the stream of fixes closed or could not be reached
};
