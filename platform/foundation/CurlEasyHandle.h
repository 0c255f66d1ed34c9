// CurlEasyHandle, the owner of one libcurl easy handle and of the header list
// set on it: the one way into libcurl for every transfer of the program (the
// platform's URL loading and the base library's HTTP client). A new handle
// carries the options every transfer shares, so that no transfer can miss
// one:
// - only http and https, for the URL and for any redirect to follow (whether
//   redirects are followed stays the caller's choice);
// - HTTPS verifies the peer and the host name, always, against the one trust
//   file (CurlTrustFile);
// - no signals (transfers run on worker threads), and any content encoding
//   libcurl can decode.
// Creating the first handle of the process runs libcurl's global
// initialisation, once per process (CurlLibrary).
#pragma once

#include <curl/curl.h>

class CurlEasyHandle {
public:
    CurlEasyHandle();
    ~CurlEasyHandle();

    CurlEasyHandle(CurlEasyHandle&& other) noexcept;
    CurlEasyHandle& operator=(CurlEasyHandle&& other) noexcept;
    CurlEasyHandle(const CurlEasyHandle&) = delete;
    CurlEasyHandle& operator=(const CurlEasyHandle&) = delete;

    // Null when libcurl could not make a handle.
    CURL* get() const { return handle_; }
    // Adds the header line to CURLOPT_HTTPHEADER; the list is kept until the
    // handle goes.
    void addHeader(const char* line);

private:
    void applyCommonOptions();
    void reset();

    CURL* handle_;
    curl_slist* headers_ = nullptr;
};
