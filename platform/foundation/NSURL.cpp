#include "platform/foundation/NSURL.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <string_view>

// The text is built from the path before the path is moved into its member. This relies on text_
// being declared before path_ in the class, since members are initialised in that order.
NSURL::NSURL(Ref<NSString> path) : text_("file://" + path->text()), scheme_("file"), path_(std::move(path)) {}

NSURL::NSURL(std::string text, std::string scheme, std::string host, Ref<NSString> path, std::string query)
    : text_(std::move(text)), scheme_(std::move(scheme)), host_(std::move(host)), path_(std::move(path)),
      query_(std::move(query))
{
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Gives 0 to 15, or -1 for a character that is no hexadecimal digit: 'F' becomes 'f', then 5 +
    // 10 = 15.
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "%XX" escapes decoded; a malformed escape is kept as written.
std::string percentDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied as it stands. "%20"
        // gives 2 * 16 + 0 = 32, a space; the index then skips the two digits and the loop steps
        // past them.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

}  // namespace

Ref<NSURL> NSURL::URLWithString(const NSString* string)
{
    if (!string)
        return nullptr;
    const std::string text = string->text();
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return nullptr;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return nullptr;
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string_view rest = std::string_view(text).substr(colon + 1);
    // The fragment goes first, so that a '?' inside it is not taken for the start of a query. It
    // stays in the text that absoluteString returns.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    std::string query;
    if (const std::size_t mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    std::string host;
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        // Without a slash the position is npos, and the authority is the whole remainder; the path
        // is then empty.
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        // The last colon starts a port unless a ']' follows it, as it does inside a bracketed IPv6
        // address: "[::1]:99" becomes "[::1]", while a plain "[::1]" is left whole.
        if (const std::size_t port = authority.rfind(':');
            port != std::string_view::npos && authority.find(']', port) == std::string_view::npos)
            authority = authority.substr(0, port);
        host = authority;
    }
    // Decoding comes after the splitting, so an escaped '?' or '#' ends up in the path and
    // separates nothing. The query is left encoded.
    const std::string path = percentDecoded(rest);
    return Ref<NSURL>(new NSURL(text, std::move(scheme), std::move(host),
                                NSString::stringWithBytes(path.data(), path.size()), std::move(query)));
}

Ref<NSString> NSURL::absoluteString() const
{
    return NSString::stringWithBytes(text_.data(), text_.size());
}

Ref<NSURL> NSURL::fileURLWithPath(const NSString* path)
{
    if (!path)
        return nullptr;
    return Ref<NSURL>(new NSURL(NSString::stringWithBytes(path->text().data(), path->text().size())));
}

bool NSURL::setResourceValue(const NSObject*, const char* key, Ref<NSError>* error) const
{
    if (!key || std::string_view(key) != NSURLIsExcludedFromBackupKey) {
        NSError::report(error, NSError::posixError(EINVAL, key ? key : "(null)"));
        return false;
    }
    struct stat status;
    // lstat looks at a symbolic link itself, so a link whose target is gone still counts as an
    // existing item.
    if (::lstat(path_->UTF8String(), &status) != 0) {
        NSError::report(error, NSError::posixError(errno, path_->text()));
        return false;
    }
    return true;
}

bool NSURL::isEqual(const NSObject* other) const
{
    const auto* url = dynamic_cast<const NSURL*>(other);
    return url && url->text_ == text_;
}

std::size_t NSURL::hash() const
{
    // Hashes the same text that isEqual compares, so equal URLs have equal hashes.
    return std::hash<std::string>{}(text_);
}

std::string NSURL::description() const
{
    return text_;
}
