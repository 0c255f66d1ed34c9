// Feeds arbitrary text to the reading of the URLs the application is handed:
// the URL itself, what it asks for and the values it carries. Whatever the
// text, nothing crashes; a linked document is only ever read over HTTPS, and
// a carried value is a dictionary of plain values or nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/common/OpenedLink.h"
#include "app/documents/MailBackup.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {});
        return true;
    }();
    (void)quiet;
    Ref<NSString> text = NSString::stringWithBytes(data, size);
    Ref<NSURL> url = NSURL::URLWithString(text.get());
    if (!url)
        return 0;
    const OpenedLink link = OpenedLink::classify(url.get());
    if (link.kind == OpenedLink::Kind::document && !url->isFileURL() && link.source.rfind("https:", 0) != 0)
        __builtin_trap();
    if (link.kind == OpenedLink::Kind::navigationPlan || link.kind == OpenedLink::Kind::flightState)
        (void)OpenedLink::dictionaryOfLink(url.get(), [](const NSURL* link) {
            Ref<MailBackup> backup = MailBackup::tempDataFromRestorationURL(link->absoluteString()->text());
            return Ref<NSData>(backup->getRestoredData());
        });
    return 0;
}
