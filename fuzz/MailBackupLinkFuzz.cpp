// Feeds arbitrary bytes to the mail backup's link decoder, as a link opened
// from a mail reaches it: the bytes are the archive inside the link (their
// base64url makes the query), and, with a first byte of 0, the rest is the
// link's text itself. Whatever the input, decoding ends with nothing restored
// or with plain values, never a crash, hang or leak; what is restored makes
// a link that restores the same bytes and file name again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/documents/MailBackup.h"
#include "platform/diagnostics/Diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::string link;
    if (size > 0 && data[0] == 0)
        link.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    else
        link = "pelindor://importdata?" + MailBackup::encodeBase64URL(data, size);
    Ref<MailBackup> restored = MailBackup::tempDataFromRestorationURL(link);
    if (!restored->getRestoredData())
        return 0;
    Ref<MailBackup> again = MailBackup::tempDataFromRestorationURL(restored->getURLEncodedDataWithURLScheme("p", "h"));
    if (!again->getRestoredData() || !again->getRestoredData()->isEqual(restored->getRestoredData()))
        __builtin_trap();
    const bool named = restored->getFilename() != nullptr;
    if (named != (again->getFilename() != nullptr) ||
        (named && !again->getFilename()->isEqual(restored->getFilename())))
        __builtin_trap();
    return 0;
}
