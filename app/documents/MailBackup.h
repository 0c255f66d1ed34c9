// MailBackup: a small piece of data, or one small file, carried inside a
// link: a keyed archive of {"type", "filename", "data"}, encoded as URL-safe
// Base64 (RFC 4648's base64url alphabet, "=" fill) in the query of a URL of
// the application's scheme. Decoding accepts only plain values: a link that
// names another class, or is cut short, restores nothing and says why
// through the diagnostics.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

class MailBackup : public NSObject {
public:
    // Files of this size or more do not travel by mail (768 KiB).
    static constexpr std::size_t kMaximumFileSize = 786432;
    static constexpr std::string_view kDiagnosticsArea = "app.documents";

    static Ref<MailBackup> tempMailBackupFromFile(const std::string& path);
    static Ref<MailBackup> tempMailBackupFromData(const NSData* data);
    static Ref<MailBackup> tempDataFromRestorationURL(const std::string& url);

    // A regular file below the limit becomes the data, its name the file
    // name; a bigger one shows the "file too big" alert and keeps nothing.
    void importFileForOutput(const std::string& path);
    void importDataForOutput(const NSData* data);
    // Restores the data and file name a link carries; nothing when it does
    // not decode.
    void importDataFromURLForInput(const std::string& url);

    // "<scheme>://<host>?<payload>".
    std::string getURLEncodedDataWithURLScheme(const std::string& scheme, const std::string& host) const;
    // The message, then a link of the host "importdata" labelled `label`.
    std::string getMailBodyWithText(const std::string& text, const std::string& label,
                                    const std::string& scheme) const;

    NSData* getRestoredData() const noexcept { return data_.get(); }
    NSString* getFilename() const noexcept { return filename_.get(); }

    // The payload text of a link: the archive in base64url.
    std::string payload() const;
    // Base64url both ways; decoding refuses any character outside the
    // alphabet (nullopt-like: false).
    static std::string encodeBase64URL(const void* bytes, std::size_t length);
    [[nodiscard]] static bool decodeBase64URL(std::string_view text, std::string& bytes);

private:
    Ref<NSData> data_;
    Ref<NSString> filename_;
};
