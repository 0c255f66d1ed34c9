/*
 * Creates a curl easy handle and prints its pointer value to standard output.
 */
#include <curl/curl.h>
#include <cstdio>

int main() { std::printf("%p\n", static_cast<void*>(curl_easy_init())); }
