// BaseURL, the URL value of the base library: a URL text split into named
// components, rebuilt into text on demand and resolved against a base URL.
//
// The parser is simple: each part is cut at the first occurrence of its
// separator ("#", "?", ":", "//", "/", "@", ":"). Parsing never fails; readers
// give the empty string for what is missing. Callers check isAbsolute before
// loading.
//
// Paths are kept as a directory part ending with "/" ("pathBase") and the last
// segment ("pathRelative"); a one-segment text without "/" gets the directory
// "/". Normalising drops empty and "." segments, lets ".." remove the previous
// segment but never climb above the root, and keeps a trailing "/".
#pragma once

#include <cstdint>
#include <string_view>

#include "qlx/core/BaseObject.h"

class BaseBuffer;
class BaseDictionary;
class BaseString;
template <class T>
class BaseTypedArray;

class BaseURL : public BaseObject {
public:
    // Every text component empty, a fragment of one empty part, no time-out.
    BaseURL();
    ~BaseURL() override;

    BaseURL(const BaseURL&) = delete;
    BaseURL& operator=(const BaseURL&) = delete;

    // A new pool-owned URL parsed from the text (a BaseString; anything else
    // gives an empty URL), its path normalised when asked.
    static BaseURL* urlWithString(const BaseObject* text, bool normalize);
    // A new pool-owned URL: the reference resolved against the base.
    static BaseURL* urlWithStringRelativeTo(const BaseString* reference, const BaseURL* base, bool normalize);

    // Sets every component to the empty string (the fragment to one empty part).
    void clearComponents();
    // Fills fresh components from the text; a null text or an object that is
    // not a BaseString leaves them unchanged.
    void parseString(const BaseObject* text);
    // "user:pass@host:port": the four components (empty when absent).
    void setAuthority(const BaseString* text);
    // The directory part (up to and including the last "/") and the last segment.
    void setPath(const BaseString* text);
    // The fragment's "/"-separated parts.
    void setFragment(const BaseString* text);
    // Copies the base's components (unless the base is this URL), then applies
    // the reference: its scheme, authority and path when not empty (a relative
    // path is merged onto the base's directory, and the query goes with the
    // path), and always its fragment.
    void resolveAgainst(const BaseString* reference, const BaseURL* base, bool normalize);

    // ---- readers (borrowed stored components, or new pool-owned texts) ----------
    BaseString* scheme() const;
    BaseString* user() const;
    BaseString* password() const;
    BaseString* host() const;
    BaseString* port() const;
    BaseString* pathBase() const;
    BaseString* pathRelative() const;
    BaseString* query() const;
    // pathBase followed by pathRelative.
    BaseString* path() const;
    // [user[:pass]@]host[:port]
    BaseString* authority() const;
    // The fragment's parts joined with "/".
    BaseString* fragment() const;
    // The first part of the fragment.
    BaseString* fragmentHead() const;
    // The parts after the first, joined with "/"; empty for fewer than two.
    BaseString* fragmentTail() const;

    // scheme "://" authority path ["?" query] ["#" fragment]
    BaseString* absoluteString() const;
    // The same with only the fragment's first part.
    BaseString* absoluteStringWithFragmentHead() const;
    // The same without any fragment.
    BaseString* stringWithoutFragment() const;
    // A scheme, and a port (when there is one) that reads as a number above 0.
    bool isAbsolute() const;

    // The time allowed for loading the contents, in seconds (0: not set).
    void setOption(int seconds);
    int timeout() const { return timeout_; }

    // The whole contents, loaded synchronously on the calling thread: "http"
    // and "https" through the HTTP client (status 200 only), "file" from the
    // disk; null for any failure or other scheme. Pool-owned. (Defined with
    // the HTTP client, in qlx/client.)
    static BaseBuffer* loadContents(BaseURL* url);
    // loadContents of the URL parsed from the text without normalisation.
    static BaseBuffer* loadContentsOfString(BaseString* text);

    // The path when it begins with "/", else the base path followed by it.
    static BaseString* mergePaths(const BaseString* path, const BaseString* basePath);
    static BaseString* normalizePath(const BaseString* path);

    // A new URL owned by the caller with deep copies of the components (any
    // depth); the time-out is not copied.
    BaseURL* copy(int depth) const override;
    // The absolute text written as a BaseString would write it in the format,
    // after the URL's own header line.
    BaseString* toString(uint32_t formatWord) const override;

private:
    BaseString* component(const char* key) const;
    BaseTypedArray<BaseString>* fragmentParts() const;
    // Replaces the components with deep copies of the other URL's.
    void takeComponentsOf(const BaseURL* other);
    void normalizeOwnPath();
    void setComponent(const char* key, std::string_view text);
    void setAuthorityText(std::string_view text);
    void setPathText(std::string_view text);
    void setFragmentText(std::string_view text);
    // The text up to the fragment, then the fragment when wanted: 0 none,
    // 1 the first part, 2 all parts.
    BaseString* composeString(int fragmentParts) const;

    BaseDictionary* components_;
    int32_t timeout_ = 0;
};
