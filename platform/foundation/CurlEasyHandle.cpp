/*
 * Owns a libcurl easy handle together with its header list, and sets the shared options as soon as
 * the handle exists. Both move as a pair, because the handle refers to the list without copying
 * it.
 */
#include "platform/foundation/CurlEasyHandle.h"

#include <string>
#include <utility>

#include "platform/foundation/CurlLibrary.h"
#include "platform/foundation/CurlTrustFile.h"

namespace {

constexpr char kAllowedProtocols[] = "http,https";

}  // namespace

CurlEasyHandle::CurlEasyHandle()
{
    CurlLibrary::initialiseOnce();
    handle_ = curl_easy_init();
    if (handle_)
        applyCommonOptions();
}

CurlEasyHandle::~CurlEasyHandle()
{
    reset();
}

// The source is left with nulls, so its destructor frees nothing.
CurlEasyHandle::CurlEasyHandle(CurlEasyHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), headers_(std::exchange(other.headers_, nullptr))
{
}

CurlEasyHandle& CurlEasyHandle::operator=(CurlEasyHandle&& other) noexcept
{
    // Moving onto itself would otherwise free the very handle to be kept.
    if (this != &other) {
        reset();
        handle_ = std::exchange(other.handle_, nullptr);
        headers_ = std::exchange(other.headers_, nullptr);
    }
    return *this;
}

void CurlEasyHandle::reset()
{
    // The handle goes first, as it may still point at the list. Nulls in both members make a
    // repeated reset harmless.
    if (handle_)
        curl_easy_cleanup(handle_);
    curl_slist_free_all(headers_);
    handle_ = nullptr;
    headers_ = nullptr;
}

void CurlEasyHandle::addHeader(const char* line)
{
    headers_ = curl_slist_append(headers_, line);
    // Set after each append, since the first one creates the list's head.
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
}

void CurlEasyHandle::applyCommonOptions()
{
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(handle_, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl copies the text; without a trust file it keeps the system's
    // authorities, still verifying.
    const std::string trustFile = CurlTrustFile::path();
    if (!trustFile.empty())
        curl_easy_setopt(handle_, CURLOPT_CAINFO, trustFile.c_str());
}
