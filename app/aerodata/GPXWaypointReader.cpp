#include "app/aerodata/GPXWaypointReader.h"

#include "platform/foundation/NSXMLParser.h"
#include "platform/foundation/NSXMLParserDelegate.h"

namespace {

// Follows the element path; collects the points and their children's texts.
class WaypointCollector : public NSXMLParserDelegate {
public:
    void didStartElement(NSXMLParser*, NSString* elementName, NSString*, NSString*, NSDictionary* attributes) override
    {
        const std::string name = elementName ? elementName->text() : std::string();
        if (path_.size() == 1 && path_[0] == "gpx" && name == "wpt") {
            GPXWaypointReader::Point point;
            point.longitude = attribute(attributes, "lon");
            point.latitude = attribute(attributes, "lat");
            points_.push_back(std::move(point));
        }
        path_.push_back(name);
        text_.clear();
    }

    void didEndElement(NSXMLParser*, NSString*, NSString*, NSString*) override
    {
        if (path_.size() == 3 && path_[0] == "gpx" && path_[1] == "wpt") {
            GPXWaypointReader::Point& point = points_.back();
            const std::string& child = path_[2];
            if (child == "name")
                point.name = text_;
            else if (child == "desc")
                point.desc = text_;
            else if (child == "sym")
                point.sym = text_;
            else if (child == "ele")
                point.ele = text_;
        }
        if (!path_.empty())
            path_.pop_back();
        text_.clear();
    }

    void foundCharacters(NSXMLParser*, NSString* characters) override
    {
        if (characters && path_.size() == 3)
            text_ += characters->text();
    }

    void parseErrorOccurred(NSXMLParser*, NSError*) override {}

    std::vector<GPXWaypointReader::Point> points() { return std::move(points_); }

private:
    static std::string attribute(NSDictionary* attributes, const char* name)
    {
        if (!attributes)
            return std::string();
        auto* value = dynamic_cast<NSString*>(attributes->objectForKey(NSString::stringWithUTF8String(name).get()).get());
        return value ? value->text() : std::string();
    }

    std::vector<std::string> path_;
    std::string text_;
    std::vector<GPXWaypointReader::Point> points_;
};

} // namespace

std::optional<std::vector<GPXWaypointReader::Point>> GPXWaypointReader::read(const NSData* bytes)
{
    Ref<NSXMLParser> parser = NSXMLParser::parserWithData(bytes);
    WaypointCollector collector;
    parser->setDelegate(&collector);
    // Elements are known by their local names, whatever the GPX version's namespace.
    parser->setShouldProcessNamespaces(true);
    if (!parser->parse())
        return std::nullopt;
    return collector.points();
}
