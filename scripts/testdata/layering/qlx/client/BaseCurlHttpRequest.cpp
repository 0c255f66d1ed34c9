/*
 * Runs the transfer set up on the caller's handle, blocking until it ends.
 */
#include <curl/curl.h>

void start(CURL* handle) { curl_easy_perform(handle); }
