/*
 * Stores a URL as a dictionary of strings plus a list of fragment parts, cutting text on the way
 * in and joining it again on the way out. Parsing and the setters write through setComponent and
 * the private text helpers; composeString rebuilds the full text on each call, so none is cached.
 * Resolution takes a copy of the base's dictionary, parses the reference into a temporary URL and
 * lays its non-empty pieces over the copy. Readers use components without null checks, which works
 * because the constructor fills every key first.
 */
#include "qlx/core/BaseURL.h"

#include <algorithm>
#include <vector>

#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"

namespace {

using Fragment = BaseTypedArray<BaseString>;

// "fragment" is left out because it holds a list, not a string. A new text component has to be
// added here, or a reader such as authority would call isEmpty on a value that was never stored.
constexpr const char* textKeys[] = {"scheme", "user", "pass", "host", "port", "pathBase", "pathRelative", "query"};

void appendView(BaseString* text, std::string_view view)
{
    // The length is passed along because a view into a longer text has no terminating zero of its
    // own.
    text->appendBytes(view.data(), static_cast<int>(view.size()));
}

}  // namespace

BaseURL::BaseURL() : components_(new BaseDictionary())
{
    clearComponents();
}

BaseURL::~BaseURL()
{
    release(components_);
}

BaseURL* BaseURL::urlWithString(const BaseObject* text, bool normalize)
{
    auto* url = new (0) BaseURL();
    // Refused text leaves the constructor's empty components in place, and normalising an empty
    // path gives an empty path again.
    url->parseString(text);
    if (normalize)
        url->normalizeOwnPath();
    return url;
}

BaseURL* BaseURL::urlWithStringRelativeTo(const BaseString* reference, const BaseURL* base, bool normalize)
{
    auto* url = new (0) BaseURL();
    // With a null base, this URL's own empty components play the base, so the result holds just
    // what the reference gives.
    url->resolveAgainst(reference, base, normalize);
    return url;
}

BaseURL* BaseURL::copy(int) const
{
    // The depth is ignored. Only the dictionary is taken over, so timeout_ keeps its initial 0.
    auto* url = new BaseURL();
    url->takeComponentsOf(this);
    return url;
}

BaseString* BaseURL::toString(uint32_t formatWord) const
{
    // The inner string gets the format bits alone, while describeHeader gets the full word, so a
    // requested header is written once, for the URL.
    return describeHeader(this, formatWord, absoluteString()->toString(formatWord & BaseFormatMask), -1, nullptr);
}

void BaseURL::takeComponentsOf(const BaseURL* other)
{
    // Copied before the old dictionary is released, so the source is still alive even if other is
    // this URL.
    BaseDictionary* components = other->components_->copy(0);
    release(components_);
    components_ = components;
}

// ---- components ---------------------------------------------------------------------

BaseString* BaseURL::component(const char* key) const
{
    // The pointer is borrowed from the dictionary: setting the same key again, or clearing, may
    // release the string behind it.
    return static_cast<BaseString*>(components_->objectForCStringKey(key));
}

Fragment* BaseURL::fragmentParts() const
{
    // The cast holds because setFragmentText builds each list that gets stored here, and a copy of
    // a typed array is typed too.
    return static_cast<Fragment*>(components_->objectForCStringKey("fragment"));
}

void BaseURL::setComponent(const char* key, std::string_view text)
{
    // Built before the old value is replaced, so the text may be a view of that value. The
    // dictionary holds its own reference, and the release below gives up the one from new.
    auto* value = new BaseString(text.data(), static_cast<int>(text.size()));
    components_->setObjectForCStringKey(value, key);
    release(value);
}

void BaseURL::clearComponents()
{
    for (const char* key : textKeys)
        setComponent(key, {});
    setFragmentText({});
}

void BaseURL::parseString(const BaseObject* text)
{
    if (!hasClassName(text, "BaseString"))
        return;
    // The text may be one of this URL's own components, which clearing releases.
    BaseRef<const BaseObject> keep = retainRef(text);
    std::string_view rest = static_cast<const BaseString*>(text)->view();
    clearComponents();

    std::size_t cut = rest.find('#');
    if (cut != std::string_view::npos) {
        setFragmentText(rest.substr(cut + 1));
        rest = rest.substr(0, cut);
    }
    cut = rest.find('?');
    if (cut != std::string_view::npos) {
        setComponent("query", rest.substr(cut + 1));
        rest = rest.substr(0, cut);
    }
    cut = rest.find(':');
    if (cut != std::string_view::npos) {
        setComponent("scheme", rest.substr(0, cut));
        rest = rest.substr(cut + 1);
    }
    if (rest.starts_with("//")) {
        // The authority runs to the next "/"; the path always begins with "/".
        std::string_view afterSlashes = rest.substr(2);
        std::size_t slash = afterSlashes.find('/');
        setAuthorityText(afterSlashes.substr(0, slash));
        setPathText(slash == std::string_view::npos ? std::string_view("/") : afterSlashes.substr(slash));
    } else if (!rest.empty()) {
        // Without "//" there is no authority: "news:item" becomes scheme "news" and path "/item".
        setPathText(rest);
    }
}

void BaseURL::setAuthority(const BaseString* text)
{
    // The text may be a component of this URL. setAuthorityText still reads its view after
    // replacing the user, so the string must outlive that.
    BaseRef<const BaseString> keep = retainRef(text);
    setAuthorityText(text ? text->view() : std::string_view());
}

void BaseURL::setPath(const BaseString* text)
{
    // Held for the same reason: pathBase is replaced before the view is read for pathRelative.
    BaseRef<const BaseString> keep = retainRef(text);
    setPathText(text ? text->view() : std::string_view());
}

void BaseURL::setFragment(const BaseString* text)
{
    BaseRef<const BaseString> keep = retainRef(text);
    setFragmentText(text ? text->view() : std::string_view());
}

void BaseURL::setAuthorityText(std::string_view text)
{
    // All four are set, empty when absent, so that a new authority replaces
    // every part of the old one.
    std::string_view user, pass, hostAndPort = text;
    std::size_t at = text.find('@');
    if (at != std::string_view::npos) {
        std::string_view userInfo = text.substr(0, at);
        hostAndPort = text.substr(at + 1);
        std::size_t colon = userInfo.find(':');
        // Without a colon, substr(0, npos) takes everything: "u@h" has user "u" and an empty
        // password.
        user = userInfo.substr(0, colon);
        if (colon != std::string_view::npos)
            pass = userInfo.substr(colon + 1);
    }
    // Searched behind the "@" only, so the colon of "u:p" in "u:p@h:8080" is not mistaken for the
    // one before the port.
    std::size_t colon = hostAndPort.find(':');
    setComponent("user", user);
    setComponent("pass", pass);
    setComponent("host", hostAndPort.substr(0, colon));
    setComponent("port", colon != std::string_view::npos ? hostAndPort.substr(colon + 1) : std::string_view());
}

void BaseURL::setPathText(std::string_view text)
{
    // The directory keeps every segment up to the last "/", so that a path
    // ending with "/" is kept whole.
    std::size_t slash = text.rfind('/');
    if (slash == std::string_view::npos) {
        setComponent("pathBase", text.empty() ? std::string_view() : std::string_view("/"));
        setComponent("pathRelative", text);
    } else {
        setComponent("pathBase", text.substr(0, slash + 1));
        setComponent("pathRelative", text.substr(slash + 1));
    }
}

void BaseURL::setFragmentText(std::string_view text)
{
    // Built without the pool: a URL may be made on a thread that has none.
    auto* parts = new Fragment(1);
    // Empty parts are kept, so joining with "/" restores the text: "a/" gives "a" and "". Empty
    // text still gives one empty part, which is why fragmentHead has something to return.
    for (std::size_t begin = 0;;) {
        std::size_t slash = text.find('/', begin);
        auto* part = new BaseString(text.data() + begin, static_cast<int>(std::min(slash, text.size()) - begin));
        parts->addObject(part);
        release(part);
        if (slash == std::string_view::npos)
            break;
        begin = slash + 1;
    }
    components_->setObjectForCStringKey(parts, "fragment");
    release(parts);
}

void BaseURL::setOption(int seconds)
{
    timeout_ = seconds;
}

// ---- readers --------------------------------------------------------------------------

BaseString* BaseURL::scheme() const
{
    return component("scheme");
}

BaseString* BaseURL::user() const
{
    return component("user");
}

BaseString* BaseURL::password() const
{
    return component("pass");
}

BaseString* BaseURL::host() const
{
    return component("host");
}

BaseString* BaseURL::port() const
{
    return component("port");
}

BaseString* BaseURL::pathBase() const
{
    return component("pathBase");
}

BaseString* BaseURL::pathRelative() const
{
    return component("pathRelative");
}

BaseString* BaseURL::query() const
{
    return component("query");
}

BaseString* BaseURL::path() const
{
    return pathBase()->stringByAppendingString(pathRelative());
}

BaseString* BaseURL::authority() const
{
    auto* text = new (0) BaseString();
    // A password is written only behind a user; with an empty user both are left out, and so is
    // the "@".
    if (!user()->isEmpty()) {
        text->appendString(user());
        if (!password()->isEmpty()) {
            text->appendBytes(":", 1);
            text->appendString(password());
        }
        text->appendBytes("@", 1);
    }
    text->appendString(host());
    if (!port()->isEmpty()) {
        text->appendBytes(":", 1);
        text->appendString(port());
    }
    return text;
}

BaseString* BaseURL::fragment() const
{
    auto* text = new (0) BaseString();
    text->appendJoined(fragmentParts(), "/");
    return text;
}

BaseString* BaseURL::fragmentHead() const
{
    return fragmentParts()->firstObject();
}

BaseString* BaseURL::fragmentTail() const
{
    auto* text = new (0) BaseString();
    const Fragment* parts = fragmentParts();
    for (uint32_t i = 1; i < parts->count(); ++i) {
        if (i > 1)
            text->appendBytes("/", 1);
        text->appendString(parts->objectAtIndex(i));
    }
    return text;
}

BaseString* BaseURL::composeString(int fragmentParts) const
{
    auto* text = new (0) BaseString();
    if (!scheme()->isEmpty()) {
        text->appendString(scheme());
        text->appendBytes("://", 3);
    }
    text->appendString(authority());
    text->appendString(path());
    if (!query()->isEmpty()) {
        text->appendBytes("?", 1);
        text->appendString(query());
    }
    // One branch gives a new pool-owned text and the other a borrowed part, so nothing is released
    // here.
    const BaseString* fragmentText = fragmentParts == 2 ? fragment() : fragmentParts == 1 ? fragmentHead() : nullptr;
    if (fragmentText && !fragmentText->isEmpty()) {
        text->appendBytes("#", 1);
        text->appendString(fragmentText);
    }
    return text;
}

BaseString* BaseURL::absoluteString() const
{
    return composeString(2);
}

BaseString* BaseURL::absoluteStringWithFragmentHead() const
{
    return composeString(1);
}

BaseString* BaseURL::stringWithoutFragment() const
{
    return composeString(0);
}

bool BaseURL::isAbsolute() const
{
    // The host is not looked at: "mailto:x" counts as absolute, while port "0" or "x" does not.
    return !scheme()->isEmpty() && (port()->isEmpty() || port()->intValue() > 0);
}

// ---- resolution -------------------------------------------------------------------------

void BaseURL::resolveAgainst(const BaseString* reference, const BaseURL* base, bool normalize)
{
    if (base && base != this)
        takeComponentsOf(base);
    // An empty reference keeps the base whole, fragment included. Any other reference replaces the
    // fragment, even with an empty one.
    if (reference && !reference->isEmpty()) {
        BaseURL parsed;
        parsed.parseString(reference);
        if (!parsed.scheme()->isEmpty())
            setComponent("scheme", parsed.scheme()->view());
        if (BaseString* authority = parsed.authority(); !authority->isEmpty())
            setAuthorityText(authority->view());
        if (BaseString* path = parsed.path(); !path->isEmpty()) {
            // The parsed path of a one-segment reference already starts with "/", so "c.html"
            // replaces the base's directory, while "d/c.html" on "/a/" gives "/a/d/c.html". The
            // query is set even when empty, so the base's query does not stay with a new path.
            setPathText(mergePaths(path, pathBase())->view());
            setComponent("query", parsed.query()->view());
        }
        // The temporary URL drops its hold on this list at the end of the block; the reference
        // held by components_ keeps it alive.
        components_->setObjectForCStringKey(parsed.fragmentParts(), "fragment");
    }
    if (normalize)
        normalizeOwnPath();
}

void BaseURL::normalizeOwnPath()
{
    // Both calls return pool-owned texts, so this step, unlike parsing, relies on a pool.
    setPathText(normalizePath(path())->view());
}

BaseString* BaseURL::mergePaths(const BaseString* path, const BaseString* basePath)
{
    auto* merged = new (0) BaseString();
    if (!path || !path->hasPrefix("/"))
        merged->appendString(basePath);
    // No separator is inserted: the base path is expected to end with "/", as pathBase does unless
    // it is empty.
    merged->appendString(path);
    return merged;
}

BaseString* BaseURL::normalizePath(const BaseString* path)
{
    auto* result = new (0) BaseString();
    if (!path)
        return result;
    std::string_view text = path->view();
    // These views point into the path's own bytes, so the path must stay unchanged until the
    // result is written.
    std::vector<std::string_view> kept;
    // A path whose last segment is empty, "." or ".." names a directory and
    // keeps its trailing "/".
    bool directory = false;
    // The "<=" lets a final "/" yield one last empty segment: in "/a/b/", of size 5, begin reaches
    // 5 and marks a directory. With "<" the trailing "/" would be lost.
    for (std::size_t begin = 0; begin <= text.size();) {
        std::size_t end = text.find('/', begin);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view segment = text.substr(begin, end - begin);
        directory = segment.empty() || segment == "." || segment == "..";
        // ".." at the root stays at the root.
        if (segment == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (!directory) {
            kept.push_back(segment);
        }
        begin = end + 1;
    }
    if (text.starts_with('/'))
        result->appendBytes("/", 1);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i)
            result->appendBytes("/", 1);
        appendView(result, kept[i]);
    }
    // With nothing kept, "/a/.." has its "/" from the start already and would become "//"; "a/.."
    // stays empty.
    if (directory && !kept.empty())
        result->appendBytes("/", 1);
    return result;
}
