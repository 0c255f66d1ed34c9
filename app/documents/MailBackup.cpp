#include "app/documents/MailBackup.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/codec/Base64.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIAlertView.h"

namespace {

Ref<NSString> localized(const char* key)
{
    Ref<NSString> text = nsString(key);
    Ref<NSString> found = NSBundle::mainBundle()->localizedStringForKey(text.get(), text.get(), "");
    return found ? found : text;
}

std::string lastPathComponent(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Ref<MailBackup> MailBackup::tempMailBackupFromFile(const std::string& path)
{
    Ref<MailBackup> backup(new MailBackup());
    backup->importFileForOutput(path);
    return backup;
}

Ref<MailBackup> MailBackup::tempMailBackupFromData(const NSData* data)
{
    Ref<MailBackup> backup(new MailBackup());
    backup->importDataForOutput(data);
    return backup;
}

Ref<MailBackup> MailBackup::tempDataFromRestorationURL(const std::string& url)
{
    Ref<MailBackup> backup(new MailBackup());
    backup->importDataFromURLForInput(url);
    return backup;
}

void MailBackup::importFileForOutput(const std::string& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    if ((static_cast<unsigned long long>(status.st_size) >> 18) >= 3) {
        Ref<UIAlertView> alert(new UIAlertView(localized("Error file too big"),
                                               localized("This file is too big to be transmitter to another Kovrast by email"),
                                               nullptr, localized("Cancel"), {}));
        alert->show();
        return;
    }
    Ref<NSError> error;
    Ref<NSData> data = NSData::dataWithContentsOfFile(path, &error);
    if (!data) {
        Diagnostics::report(Diagnostics::Level::warning, kDiagnosticsArea,
                            "cannot read the file to mail: " + (error ? error->localizedDescription() : path));
        return;
    }
    data_ = data;
    filename_ = nsString(lastPathComponent(path));
}

void MailBackup::importDataForOutput(const NSData* data) { data_ = Ref<NSData>(const_cast<NSData*>(data)); }

void MailBackup::importDataFromURLForInput(const std::string& url)
{
    const std::size_t question = url.find('?');
    std::string archive;
    if (question == std::string::npos || !decodeBase64URL(std::string_view(url).substr(question + 1), archive)) {
        Diagnostics::report(Diagnostics::Level::warning, kDiagnosticsArea,
                            "the link restores nothing: its query is not URL-safe Base64");
        return;
    }
    Ref<NSError> error;
    Ref<NSData> bytes = NSData::dataWithBytes(archive.data(), archive.size());
    Ref<NSObject> root = NSKeyedUnarchiver::unarchivedPlainObjectWithData(bytes.get(), &error);
    auto* payload = dynamic_cast<NSDictionary*>(root.get());
    if (!payload) {
        Diagnostics::report(Diagnostics::Level::warning, kDiagnosticsArea,
                            "the link restores nothing: " +
                                (error ? error->localizedDescription() : std::string("its archive is not a dictionary")));
        return;
    }
    data_ = Ref<NSData>(dynamic_cast<NSData*>(payload->objectForKey(nsString("data").get()).get()));
    filename_ = Ref<NSString>(dynamic_cast<NSString*>(payload->objectForKey(nsString("filename").get()).get()));
}

std::string MailBackup::payload() const
{
    Ref<NSMutableDictionary> content = NSMutableDictionary::dictionaryWithCapacity(3);
    content->setObject(nsString(filename_ ? "file" : "data"), nsString("type"));
    if (filename_)
        content->setObject(filename_, nsString("filename"));
    if (data_)
        content->setObject(data_, nsString("data"));
    Ref<NSError> error;
    Ref<NSData> archive = NSKeyedArchiver::archivedDataWithRootObject(content.get(), &error);
    if (!archive)
        return {};
    return encodeBase64URL(archive->bytes(), archive->length());
}

std::string MailBackup::getURLEncodedDataWithURLScheme(const std::string& scheme, const std::string& host) const
{
    return scheme + "://" + host + "?" + payload();
}

std::string MailBackup::getMailBodyWithText(const std::string& text, const std::string& label,
                                            const std::string& scheme) const
{
    return text + "<br><br>\n<a href='" + scheme + "://importdata?" + payload() + "'>" + label + "</a><br>";
}

std::string MailBackup::encodeBase64URL(const void* bytes, std::size_t length)
{
    std::string text = Base64::encode(bytes, length);
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

bool MailBackup::decodeBase64URL(std::string_view text, std::string& bytes)
{
    std::string standard(text);
    std::size_t fill = 0;
    for (char& c : standard) {
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c == '=') {
            ++fill;
            continue;
        }
        if (fill > 0)
            return false;  // nothing follows the fill
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
        else if (!letterOrDigit)
            return false;
    }
    if (fill > 2 || standard.size() % 4 != 0)
        return false;
    bytes = Base64::decode(standard);
    return true;
}
