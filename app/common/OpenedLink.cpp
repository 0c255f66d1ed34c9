#include "app/common/OpenedLink.h"

#include "platform/foundation/NSKeyedUnarchiver.h"

OpenedLink OpenedLink::classify(const NSURL* url)
{
    OpenedLink link;
    if (!url)
        return link;
    if (!url->isFileURL() && url->host() == "importdata") {
        link.kind = Kind::navigationPlan;
        return link;
    }
    if (url->isFileURL() || url->scheme().starts_with("pelinpro")) {
        // A path whose escapes do not decode to text names no file.
        const NSString* path = url->path();
        if (!path)
            return link;
        link.kind = Kind::document;
        link.path = path->text();
        const std::size_t slash = link.path.rfind('/');
        link.name = slash == std::string::npos ? link.path : link.path.substr(slash + 1);
        const std::size_t dot = link.name.rfind('.');
        link.extension = dot == std::string::npos ? std::string() : link.name.substr(dot + 1);
        if (!url->isFileURL()) {
            const std::string text = url->absoluteString()->text();
            link.source = "https" + text.substr(text.find(':'));
        }
        return link;
    }
    if (url->scheme() == "stavrelo" && url->host() == "restoreState")
        link.kind = Kind::flightState;
    return link;
}

Ref<NSDictionary> OpenedLink::dictionaryOfLink(const NSURL* url, const PayloadReader& payload)
{
    if (!url || !payload)
        return nullptr;
    Ref<NSData> archive = payload(url);
    if (!archive)
        return nullptr;
    Ref<NSError> error;
    Ref<NSObject> object = NSKeyedUnarchiver::unarchivedPlainObjectWithData(archive.get(), &error);
    return Ref<NSDictionary>(dynamic_cast<NSDictionary*>(object.get()));
}
