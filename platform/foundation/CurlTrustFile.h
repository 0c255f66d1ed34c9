// The one trust file of every HTTPS transfer, whichever layer of the program
// makes it: the file the program set, else the bundle's "cacert.pem" when it
// has a readable one. Without either, libcurl keeps the system's authorities;
// verification is never turned off. Thread-safe.
#pragma once

#include <string>

class CurlTrustFile {
public:
    // The file for every later transfer; empty goes back to the bundle's.
    static void setPath(const std::string& path);
    // Empty when neither a set file nor the bundle's is there.
    static std::string path();
};
