/*
 * Returns a new curl easy handle, which the caller must release with curl_easy_cleanup.
 */
#include <curl/curl.h>

CURL* make() { return curl_easy_init(); }
