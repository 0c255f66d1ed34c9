// CurlEasyHandle, the owner of one libcurl easy handle and of the header list
// set on it. Creating the first handle of the process runs libcurl's global
// initialisation, once per process (CurlLibrary).
#pragma once

#include <curl/curl.h>

class CurlEasyHandle {
public:
    CurlEasyHandle();
    ~CurlEasyHandle();

    CurlEasyHandle(const CurlEasyHandle&) = delete;
    CurlEasyHandle& operator=(const CurlEasyHandle&) = delete;

    // Null when libcurl could not make a handle.
    CURL* get() const { return handle_; }
    // Sets CURLOPT_HTTPHEADER to a list of the one header line, kept until
    // the handle goes.
    void setSingleHeader(const char* line);

private:
    CURL* handle_;
    curl_slist* headers_ = nullptr;
};
