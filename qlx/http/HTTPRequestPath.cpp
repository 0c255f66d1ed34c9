/*
 * Turns the text an HTTP peer sends as a path into one that can be looked up below a served
 * folder, and checks where a path leads on disk. The text steps keep a fixed order: pathFromTarget
 * strips scheme and host, cuts the query, then calls percentDecoded and last normalizedPath, so
 * escaped dots and slashes are judged like plain ones. uploadFileName shares the decoder but keeps
 * one component. isInsideRoot asks the file system, and isOpenFolderInsideRoot hands it a
 * descriptor's entry.
 */
#include "qlx/http/HTTPRequestPath.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "qlx/core/BaseString.h"
#include "qlx/http/HTTPText.h"

namespace {

// The path part of an absolute-form target ("http://host:port/a" gives "/a").
std::string_view pathOfTarget(std::string_view target)
{
    for (std::string_view scheme : {"http://", "https://"}) {
        if (HTTPText::hasPrefixIgnoringCase(target, scheme)) {
            std::string_view rest = target.substr(scheme.size());
            std::size_t start = rest.find_first_of("/?#");
            if (start == std::string_view::npos || rest[start] != '/')
                return "/";
            return rest.substr(start);
        }
    }
    return target;
}

// The resolved form of an existing path, empty when it cannot be resolved.
std::string resolvedPath(const char* path)
{
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? std::string(resolved) : std::string();
}

}  // namespace

BaseString* HTTPRequestPath::pathFromTarget(const BaseString* target, int* refusal)
{
    int status = 400;
    BaseString* result = nullptr;
    if (target) {
        std::string_view path = pathOfTarget(target->view());
        // Cutting comes before decoding, so an escaped mark stays in the name: "/a%3Fb" becomes
        // "/a?b".
        path = path.substr(0, path.find_first_of("?#"));
        if (!path.empty() && path.front() == '/') {
            if (BaseString* decoded = percentDecoded(path.data(), static_cast<uint32_t>(path.size()))) {
                result = normalizedPath(decoded);
                // The decoded text still begins with "/", so the one cause left for a null result
                // is a ".." above the top.
                status = 403;
            }
        }
    }
    if (!result && refusal)
        *refusal = status;
    return result;
}

BaseString* HTTPRequestPath::percentDecoded(const char* bytes, uint32_t length)
{
    auto* result = new (0) BaseString(length);
    for (uint32_t i = 0; i < length; ++i) {
        char byte = bytes[i];
        if (byte == '%') {
            // In "/a%2" the "%" is at 2 and the length is 4: 2 + 2 is not below 4, so nothing past
            // the end is read.
            const int high = i + 2 < length ? HTTPText::hexDigitValue(bytes[i + 1]) : -1;
            const int low = high >= 0 ? HTTPText::hexDigitValue(bytes[i + 2]) : -1;
            if (low < 0)
                return nullptr;
            byte = static_cast<char>(high * 16 + low);
            i += 2;
        }
        // Tested after decoding, this catches a raw NUL as well as "%00"; either would cut the
        // path short as a C string.
        if (byte == '\0')
            return nullptr;
        result->appendBytes(&byte, 1);
    }
    return result;
}

BaseString* HTTPRequestPath::normalizedPath(const BaseString* path)
{
    if (!path || path->isEmpty() || path->bytes()[0] != '/')
        return nullptr;
    std::vector<std::string_view> segments;
    std::string_view rest = path->view();
    std::string_view last;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        last = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (last.empty() || last == ".")
            continue;
        if (last == "..") {
            if (segments.empty())
                return nullptr;
            segments.pop_back();
        } else {
            segments.push_back(last);
        }
    }
    // For "/docs/" the loop ends with `last` as "docs", since nothing follows the final slash, so
    // the suffix needs its own test.
    const bool namesFolder = path->hasSuffix("/") || last == "." || last == "..";
    auto* result = new (0) BaseString(path->length() + 1);
    for (std::string_view segment : segments) {
        result->appendBytes("/", 1);
        result->appendBytes(segment.data(), static_cast<int>(segment.size()));
    }
    if (segments.empty() || namesFolder)
        result->appendBytes("/", 1);
    return result;
}

BaseString* HTTPRequestPath::uploadFileName(const BaseString* name)
{
    if (!name)
        return nullptr;
    // Browsers send names as they are, so a "%" that starts no escape is
    // part of the name.
    const BaseString* decoded = percentDecoded(name->bytes(), name->length());
    std::string_view text = (decoded ? decoded : name)->view();
    const std::size_t separator = text.find_last_of("/\\");
    if (separator != std::string_view::npos)
        text = text.substr(separator + 1);
    if (text.empty() || text == "." || text == "..")
        return nullptr;
    // Without the cast, the bytes of UTF-8 names would be negative where char is signed and count
    // as control bytes. A raw NUL also ends here, through the undecoded name.
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return nullptr;
    }
    return new (0) BaseString(text.data(), static_cast<int>(text.size()));
}

bool HTTPRequestPath::isInsideRoot(const BaseString* root, const BaseString* path)
{
    if (!root || !path || root->isEmpty() || path->isEmpty())
        return false;
    const std::string top = resolvedPath(root->cString());
    if (top.empty())
        return false;
    std::string candidate(path->view());
    for (;;) {
        const std::string resolved = resolvedPath(candidate.c_str());
        if (!resolved.empty()) {
            // The separator test below cannot work for the root "/", which contains every resolved
            // path. For "/srv/root", the path "/srv/rootX/b" shares the first 9 characters but has
            // "X" at index 9, so it is outside.
            if (top == "/" || resolved == top)
                return true;
            return resolved.size() > top.size() && resolved.compare(0, top.size(), top) == 0 &&
                   resolved[top.size()] == '/';
        }
        struct stat status;
        if (::lstat(candidate.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR))
            return false;  // there, but not resolvable: a dangling or looping link
        const std::size_t slash = candidate.find_last_of('/');
        if (slash == std::string::npos || slash == 0)
            return false;
        // When only the root exists, "new/folder/file" below it is retried as "new/folder", "new"
        // and then the root, which resolves and settles the answer.
        candidate.resize(slash);
    }
}

bool HTTPRequestPath::isOpenFolderInsideRoot(const BaseString* root, int descriptor)
{
    // The system names the place of an open file through its descriptor's
    // entry; a removed folder's no longer resolves.
    if (descriptor < 0)
        return false;
    const std::string entry = "/proc/self/fd/" + std::to_string(descriptor);
    // The entry of a removed folder is still there as a link, so lstat succeeds and the walk stops
    // with false instead of climbing to the parent.
    return isInsideRoot(root, new (0) BaseString(entry.c_str()));
}
