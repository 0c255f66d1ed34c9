/*
 * Runs libcurl's global set-up once; concurrent callers wait for it.
 */
#include "platform/foundation/CurlLibrary.h"

#include <curl/curl.h>

#include <mutex>

void CurlLibrary::initialiseOnce()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_ALL); });
}
