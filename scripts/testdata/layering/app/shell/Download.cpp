/*
 * Creates a curl easy handle and sets the given URL on it.
 */
#include <curl/curl.h>

void fetch(const char* url)
{
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url);
}
