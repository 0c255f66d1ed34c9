/*
 * Ties a libcurl easy handle and its header list to the lifetime of one object.
 */
#include "qlx/client/CurlEasyHandle.h"

#include "platform/foundation/CurlLibrary.h"

CurlEasyHandle::CurlEasyHandle()
{
    CurlLibrary::initialiseOnce();
    handle_ = curl_easy_init();
}

CurlEasyHandle::~CurlEasyHandle()
{
    // The handle goes before the list, because libcurl keeps a pointer to the list instead of
    // copying it.
    if (handle_)
        curl_easy_cleanup(handle_);
    curl_slist_free_all(headers_);
}

void CurlEasyHandle::setSingleHeader(const char* line)
{
    curl_slist_free_all(headers_);
    headers_ = curl_slist_append(nullptr, line);
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
}
