#pragma once

#include <ctime>
#include <string>
#include <vector>

// A mail as RFC 5322 text: header fields, then a MIME body (the text alone,
// or multipart/mixed with the text first and base64 attachments after).
// Header values lose line breaks, so no value can add a header of its own;
// texts outside ASCII are encoded words.
class MailMessage {
public:
    struct Attachment {
        std::string data;
        std::string mimeType;
        std::string fileName;
    };

    std::string from;
    std::vector<std::string> to, cc, bcc;
    std::string subject;
    std::string body;
    bool bodyIsHTML = false;
    std::vector<Attachment> attachments;

    // `date` fills the Date field; `unique` makes the boundary and message id.
    std::string format(std::time_t date, const std::string& unique) const;

    static std::string base64(const std::string& bytes);
};
