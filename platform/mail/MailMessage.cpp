/*
 * Turns a mail into the text of a message file. format() writes the headers, passing the free
 * texts through helpers that remove line breaks and encode what is not ASCII, then adds the body
 * and attachments as wrapped base64. Only base64() is reachable from outside besides format(); the
 * other helpers are private to this code.
 */
#include "platform/mail/MailMessage.h"

#include <algorithm>

namespace {

// Replaces each CR and LF on its own, so a CRLF pair leaves two spaces.
std::string oneLine(std::string value)
{
    std::replace_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return value;
}

// Without the cast a signed char above 0x7F would be negative, pass the comparison and count as
// ASCII.
bool isAscii(const std::string& value)
{
    return std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Plain when ASCII, else one RFC 2047 encoded word.
std::string headerText(const std::string& value)
{
    // Line breaks go before the encoding; afterwards they would be hidden in the base64 and come
    // back when a reader decodes it.
    std::string line = oneLine(value);
    return isAscii(line) ? line : "=?UTF-8?B?" + MailMessage::base64(line) + "?=";
}

// Each address is treated separately, so the separating commas stay outside any encoded word.
std::string addressList(const std::vector<std::string>& addresses)
{
    std::string list;
    for (const auto& address : addresses)
        list += (list.empty() ? "" : ", ") + headerText(address);
    return list;
}

// Base64 lines of 76 characters, each ended by CRLF.
std::string wrapped(const std::string& bytes)
{
    // 100 bytes give 136 characters, so one line of 76 and one of 60; no bytes give no line at
    // all.
    const std::string encoded = MailMessage::base64(bytes);
    std::string lines;
    for (std::size_t i = 0; i < encoded.size(); i += 76)
        lines += encoded.substr(i, 76) + "\r\n";
    return lines;
}

// A quoted parameter value without the characters that would end it.
std::string quoted(const std::string& value)
{
    std::string clean = oneLine(value);
    // The characters are removed, not escaped: a"b\c becomes "abc".
    std::erase_if(clean, [](char c) { return c == '"' || c == '\\'; });
    return "\"" + headerText(clean) + "\"";
}

// The name tables keep the date English in any locale, and gmtime_r makes the fixed +0000 true.
// Time 0 gives "Thu, 01 Jan 1970 00:00:00 +0000".
std::string rfc5322Date(std::time_t date)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    gmtime_r(&date, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

}  // namespace

// Packs up to three bytes into 24 bits and cuts them into four groups of six. "fo" gives 25, 38
// and 60, so "Zm8", and "=" stands for the byte that is not there.
std::string MailMessage::base64(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1)
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (left > 2)
            value |= static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(value >> 18) & 63];
        out += alphabet[(value >> 12) & 63];
        out += left > 1 ? alphabet[(value >> 6) & 63] : '=';
        out += left > 2 ? alphabet[value & 63] : '=';
    }
    return out;
}

// `unique` goes in as given, so it must hold no quotes or line breaks.
std::string MailMessage::format(std::time_t date, const std::string& unique) const
{
    std::string text = "From: " + headerText(from) + "\r\n";
    if (!to.empty())
        text += "To: " + addressList(to) + "\r\n";
    if (!cc.empty())
        text += "Cc: " + addressList(cc) + "\r\n";
    if (!bcc.empty())
        text += "Bcc: " + addressList(bcc) + "\r\n";
    text += "Subject: " + headerText(subject) + "\r\n";
    text += "Date: " + rfc5322Date(date) + "\r\n";
    text += "Message-ID: <" + unique + "@localhost>\r\n";
    text += "MIME-Version: 1.0\r\n";
    // Starts with its own header lines: without attachments they complete the mail's header, with
    // attachments they head the first part.
    const std::string bodyPart = std::string("Content-Type: text/") + (bodyIsHTML ? "html" : "plain") +
                                 "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" + wrapped(body);
    if (attachments.empty())
        return text + bodyPart;
    // The base64 alphabet has no underscore, so no line of encoded content can look like this
    // boundary.
    const std::string boundary = "=_" + unique;
    text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    text += "--" + boundary + "\r\n" + bodyPart;
    for (const auto& attachment : attachments) {
        text += "--" + boundary + "\r\n";
        text += "Content-Type: " + oneLine(attachment.mimeType.empty() ? "application/octet-stream" : attachment.mimeType) +
                "; name=" + quoted(attachment.fileName) + "\r\n";
        text += "Content-Disposition: attachment; filename=" + quoted(attachment.fileName) + "\r\n";
        text += "Content-Transfer-Encoding: base64\r\n\r\n" + wrapped(attachment.data);
    }
    // The two dashes after the boundary mark the end of the last part.
    return text + "--" + boundary + "--\r\n";
}
