#include "pelindor/flights/GPXDocument.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

#include "pelindor/flights/XmlText.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/posix/AtomicFileWriter.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

constexpr char kArea[] = "pelindor.flights";

void reportRefusal(const BaseString* path, const char* why)
{
    Diagnostics::reportFormat(Diagnostics::Level::warning, kArea, "GPX file %s not read: %s",
                              path ? path->cString() : "(no path)", why);
}

constexpr char kCreator[] = "Pelindor Pro for iOS and Android";
constexpr char kGpxNamespace[] = "http://www.topografix.com/GPX/1/1";
constexpr char kSchemaInstanceNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";
constexpr char kSchemaLocation[] = "http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd";

// The children of a point, in the order they are written.
constexpr const char* kPointFields[] = {"ele",  "time", "magvar", "geoidheight", "name", "cmt",  "desc",
                                        "src",  "link", "sym",    "type",        "fix",  "sat",  "hdop",
                                        "vdop", "pdop", "ageofdgpsdata", "dgpsid"};
// The fields of a route or a track, in the order they are written.
constexpr const char* kRouteFields[] = {"name", "cmt", "desc", "src", "link", "number", "type"};
constexpr const char* kBoundsFields[] = {"minlat", "minlon", "maxlat", "maxlon"};

const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// ---- reading ---------------------------------------------------------------

void setText(BaseDictionary* dictionary, const char* key, const char* text)
{
    dictionary->setObjectForCStringKey(BaseString::stringWithCString(text), key);
}

BaseDictionary* newDictionary() { return new (0) BaseDictionary; }
BaseArray* newArray() { return new (0) BaseArray; }

// An element's text: "" for an element without text.
const char* elementText(const XMLElement* element)
{
    const char* text = element->GetText();
    return text ? text : "";
}

const char* localName(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// A date in either GPX form, as ISO 8601 UTC; any other text as it is.
std::string dateText(const char* text)
{
    int year, month, day, hour, minute, second, used = -1;
    char dayName[4], monthName[4];
    const int length = static_cast<int>(std::strlen(text));
    bool read = std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &year, &month, &day, &hour, &minute, &second,
                            &used) == 6 &&
                used == length;
    if (!read) {
        used = -1;
        if (std::sscanf(text, "%3s, %2d %3s %4d %2d:%2d:%2d GMT%n", dayName, &day, monthName, &year, &hour, &minute,
                        &second, &used) == 7 &&
            used == length) {
            for (int m = 0; m < 12 && !read; ++m)
                if (std::strcmp(monthName, kMonths[m]) == 0)
                    month = m + 1, read = true;
        }
    }
    if (!read || year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60)
        return text;
    char iso[40];
    std::snprintf(iso, sizeof iso, "%4u-%02d-%02dT%02d:%02d:%02dZ", static_cast<unsigned>(year), month, day, hour,
                  minute, second);
    return iso;
}

// The schema's xs:dateTime: date, time, optional fraction and zone.
bool isSchemaDateTime(const std::string& text)
{
    static const std::regex form(R"(-?\d{4,}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})?)");
    return std::regex_match(text, form);
}

void readChildText(const XMLElement* parent, const char* name, BaseDictionary* into)
{
    if (const XMLElement* child = parent->FirstChildElement(name))
        setText(into, name, elementText(child));
}

// Each child element becomes an entry named after its local name: its text
// when it has text (child elements beside the text are left out), else a
// dictionary made the same way from its child elements.
BaseDictionary* readExtensionTree(const XMLElement* element)
{
    BaseDictionary* tree = newDictionary();
    for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (child->FirstChildElement() && !child->GetText())
            tree->setObjectForCStringKey(readExtensionTree(child), localName(child->Name()));
        else
            setText(tree, localName(child->Name()), elementText(child));
    }
    return tree;
}

// {"extensions": tree} of the element's `extensions`, when it has one.
void readWrappedExtensions(const XMLElement* parent, BaseDictionary* into)
{
    if (const XMLElement* extensions = parent->FirstChildElement("extensions")) {
        BaseDictionary* wrapper = newDictionary();
        wrapper->setObjectForCStringKey(readExtensionTree(extensions), "extensions");
        into->setObjectForCStringKey(wrapper, "extensions");
    }
}

BaseDictionary* readLink(const XMLElement* link)
{
    BaseDictionary* dictionary = newDictionary();
    if (const char* href = link->Attribute("href"))
        setText(dictionary, "url", href);
    if (const XMLElement* text = link->FirstChildElement("text"))
        setText(dictionary, "text", elementText(text));
    if (const XMLElement* type = link->FirstChildElement("type"))
        setText(dictionary, "mime", elementText(type));
    return dictionary;
}

void readLinkChild(const XMLElement* parent, BaseDictionary* into)
{
    if (const XMLElement* link = parent->FirstChildElement("link"))
        into->setObjectForCStringKey(readLink(link), "link");
}

BaseDictionary* readPoint(const XMLElement* element)
{
    BaseDictionary* point = newDictionary();
    const char* lat = element->Attribute("lat");
    if (!lat)
        return point;
    setText(point, "lat", lat);
    const char* lon = element->Attribute("lon");
    if (!lon)
        return point;
    setText(point, "lon", lon);
    for (const char* field : kPointFields) {
        const XMLElement* child = element->FirstChildElement(field);
        if (!child)
            continue;
        if (std::strcmp(field, "link") == 0)
            point->setObjectForCStringKey(readLink(child), "link");
        else if (std::strcmp(field, "time") == 0)
            setText(point, field, dateText(elementText(child)).c_str());
        else
            setText(point, field, elementText(child));
    }
    if (const XMLElement* extensions = element->FirstChildElement("extensions"))
        point->setObjectForCStringKey(readExtensionTree(extensions), "extensions");
    return point;
}

BaseArray* readPoints(const XMLElement* parent, const char* name)
{
    BaseArray* points = newArray();
    for (const XMLElement* child = parent->FirstChildElement(name); child; child = child->NextSiblingElement(name))
        points->addObject(readPoint(child));
    return points;
}

BaseDictionary* readRouteFields(const XMLElement* element)
{
    BaseDictionary* route = newDictionary();
    for (const char* field : kRouteFields) {
        if (std::strcmp(field, "link") == 0)
            readLinkChild(element, route);
        else
            readChildText(element, field, route);
    }
    readWrappedExtensions(element, route);
    return route;
}

BaseDictionary* readMetadata(const XMLElement* metadata)
{
    BaseDictionary* dictionary = newDictionary();
    readChildText(metadata, "name", dictionary);
    readChildText(metadata, "desc", dictionary);
    if (const XMLElement* author = metadata->FirstChildElement("author")) {
        BaseDictionary* person = newDictionary();
        readChildText(author, "name", person);
        const XMLElement* email = author->FirstChildElement("email");
        const char* id = email ? email->Attribute("id") : nullptr;
        const char* domain = email ? email->Attribute("domain") : nullptr;
        if (id && domain) {
            setText(person, "email", (std::string(id) + "@" + domain).c_str());
            readLinkChild(author, person);
        }
        dictionary->setObjectForCStringKey(person, "author");
    }
    if (const XMLElement* copyright = metadata->FirstChildElement("copyright")) {
        BaseDictionary* rights = newDictionary();
        readChildText(copyright, "year", rights);
        readChildText(copyright, "license", rights);
        if (const char* author = copyright->Attribute("author"))
            setText(rights, "author", author);
        dictionary->setObjectForCStringKey(rights, "copyright");
    }
    readLinkChild(metadata, dictionary);
    if (const XMLElement* time = metadata->FirstChildElement("time"))
        setText(dictionary, "time", dateText(elementText(time)).c_str());
    readChildText(metadata, "keywords", dictionary);
    if (const XMLElement* bounds = metadata->FirstChildElement("bounds")) {
        BaseDictionary* box = newDictionary();
        for (const char* field : kBoundsFields) {
            const char* value = bounds->Attribute(field);
            if (!value)
                break;
            setText(box, field, value);
        }
        dictionary->setObjectForCStringKey(box, "bounds");
    }
    readWrappedExtensions(metadata, dictionary);
    return dictionary;
}

// ---- writing ---------------------------------------------------------------

BaseString* stringEntry(const BaseDictionary* dictionary, const char* key)
{
    return dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(dictionary, key));
}

BaseDictionary* dictionaryEntry(const BaseDictionary* dictionary, const char* key)
{
    return dynamic_cast<BaseDictionary*>(BaseDictionary::objectForCStringKey(dictionary, key));
}

BaseArray* arrayEntry(const BaseDictionary* dictionary, const char* key)
{
    return dynamic_cast<BaseArray*>(BaseDictionary::objectForCStringKey(dictionary, key));
}

class GpxWriter {
public:
    GpxWriter() : document_(true, tinyxml2::PRESERVE_WHITESPACE) {}

    XMLDocument& document() { return document_; }

    XMLElement* element(XMLElement* parent, const char* name)
    {
        XMLElement* child = document_.NewElement(name);
        parent->InsertEndChild(child);
        return child;
    }

    void attribute(XMLElement* element, const char* name, const BaseString* value)
    {
        element->SetAttribute(name, XmlText::sanitized(value->cString()).c_str());
    }

    // An element holding the text; CDATA for plain ASCII holding markup
    // characters, unless the text would end the section early.
    void textElement(XMLElement* parent, const char* name, const BaseString* value)
    {
        if (!value)
            return;
        std::string text = XmlText::sanitized(value->cString());
        bool ascii = true, markup = false;
        for (unsigned char c : text) {
            ascii = ascii && c < 0x80;
            markup = markup || c == '&' || c == '<' || c == '>' || c == 31 || c == 127;
        }
        tinyxml2::XMLText* node = document_.NewText(text.c_str());
        node->SetCData(ascii && markup && text.find("]]>") == std::string::npos);
        element(parent, name)->InsertEndChild(node);
    }

    void textField(XMLElement* parent, const BaseDictionary* dictionary, const char* key)
    {
        textElement(parent, key, stringEntry(dictionary, key));
    }

    // A time in the ISO form the schema takes (the other tools' form turned
    // into it); one in neither form is left out, so the file stays valid.
    void timeField(XMLElement* parent, const BaseDictionary* dictionary)
    {
        const BaseString* value = stringEntry(dictionary, "time");
        if (!value)
            return;
        const std::string iso = dateText(value->cString());
        if (isSchemaDateTime(iso))
            textElement(parent, "time", BaseString::stringWithCString(iso.c_str()));
    }

    void link(XMLElement* parent, const BaseDictionary* link)
    {
        if (!link)
            return;
        XMLElement* element = this->element(parent, "link");
        if (BaseString* url = stringEntry(link, "url"))
            attribute(element, "href", url);
        textElement(element, "text", stringEntry(link, "text"));
        textElement(element, "type", stringEntry(link, "mime"));
    }

    // Each entry of the tree as an element in the extensions' namespace: a
    // text as its text, a dictionary as its children; names XML cannot take
    // and values of other kinds are left out.
    void extensionTree(XMLElement* parent, const BaseDictionary* tree)
    {
        for (BaseDictionary::ConstIterator it(tree); it; it.next()) {
            if (!XmlText::isName(it.key()->cString()))
                continue;
            std::string name = std::string(GPXDocument::kExtensionsPrefix) + ":" + it.key()->cString();
            if (auto* text = dynamic_cast<BaseString*>(it.object()))
                textElement(parent, name.c_str(), text);
            else if (auto* children = dynamic_cast<BaseDictionary*>(it.object()))
                extensionTree(element(parent, name.c_str()), children);
        }
    }

    void extensions(XMLElement* parent, const BaseDictionary* tree)
    {
        if (tree)
            extensionTree(element(parent, "extensions"), tree);
    }

    // The extensions of metadata, routes, tracks and segments: the reader
    // gives them as {"extensions": tree}, which is written back as the tree
    // itself so that a file read and written reads the same again; any
    // other dictionary is taken as the tree.
    void wrappedExtensions(XMLElement* parent, const BaseDictionary* holder)
    {
        const BaseDictionary* value = dictionaryEntry(holder, "extensions");
        const BaseDictionary* inner = dictionaryEntry(value, "extensions");
        extensions(parent, inner && value->count() == 1 ? inner : value);
    }

    void point(XMLElement* parent, const char* name, const BaseDictionary* point)
    {
        BaseString* lat = stringEntry(point, "lat");
        BaseString* lon = stringEntry(point, "lon");
        if (!lat || !lon)
            return;
        XMLElement* element = this->element(parent, name);
        attribute(element, "lat", lat);
        attribute(element, "lon", lon);
        for (const char* field : kPointFields) {
            if (std::strcmp(field, "link") == 0)
                link(element, dictionaryEntry(point, "link"));
            else if (std::strcmp(field, "time") == 0)
                timeField(element, point);
            else
                textField(element, point, field);
        }
        extensions(element, dictionaryEntry(point, "extensions"));
    }

    void points(XMLElement* parent, const char* name, const BaseArray* points)
    {
        for (uint32_t i = 0; points && i < points->count(); ++i)
            if (auto* p = dynamic_cast<BaseDictionary*>(points->objectAtIndex(i)))
                point(parent, name, p);
    }

    XMLElement* routeFields(XMLElement* parent, const char* name, const BaseDictionary* route)
    {
        XMLElement* element = this->element(parent, name);
        for (const char* field : kRouteFields) {
            if (std::strcmp(field, "link") == 0)
                link(element, dictionaryEntry(route, "link"));
            else
                textField(element, route, field);
        }
        wrappedExtensions(element, route);
        return element;
    }

    void metadata(XMLElement* parent, const BaseDictionary* metadata)
    {
        XMLElement* element = this->element(parent, "metadata");
        textField(element, metadata, "name");
        textField(element, metadata, "desc");
        if (const BaseDictionary* person = dictionaryEntry(metadata, "author")) {
            XMLElement* author = this->element(element, "author");
            textField(author, person, "name");
            if (BaseString* email = stringEntry(person, "email")) {
                std::string text = email->cString();
                std::size_t at = text.find('@');
                if (at != std::string::npos && text.find('@', at + 1) == std::string::npos) {
                    XMLElement* address = this->element(author, "email");
                    address->SetAttribute("id", XmlText::sanitized(text.substr(0, at)).c_str());
                    address->SetAttribute("domain", XmlText::sanitized(text.substr(at + 1)).c_str());
                }
            }
            link(author, dictionaryEntry(person, "link"));
        }
        const BaseDictionary* rights = dictionaryEntry(metadata, "copyright");
        if (BaseString* owner = stringEntry(rights, "author")) {
            XMLElement* copyright = this->element(element, "copyright");
            attribute(copyright, "author", owner);
            textField(copyright, rights, "year");
            textField(copyright, rights, "license");
        }
        const BaseDictionary* link = dictionaryEntry(metadata, "link");
        if (stringEntry(link, "url"))
            this->link(element, link);
        timeField(element, metadata);
        textField(element, metadata, "keywords");
        const BaseDictionary* box = dictionaryEntry(metadata, "bounds");
        bool complete = box != nullptr;
        for (const char* field : kBoundsFields)
            complete = complete && stringEntry(box, field);
        if (complete) {
            XMLElement* bounds = this->element(element, "bounds");
            for (const char* field : kBoundsFields)
                attribute(bounds, field, stringEntry(box, field));
        }
        wrappedExtensions(element, metadata);
    }

private:
    XMLDocument document_;
};

bool writeBytes(const BaseString* path, const char* bytes, std::size_t length)
{
    AtomicFileWriter writer(path->cString());
    return writer.isOpen() && writer.write(bytes, length) && writer.commit();
}

}  // namespace

GPXDocument::GPXDocument() : content_(new BaseDictionary) {}

GPXDocument::~GPXDocument() { release(content_); }

const char* GPXDocument::className() const { return "GPXDocument"; }

BaseDictionary* GPXDocument::load(const BaseString* path)
{
    GPXDocument* document = new GPXDocument;
    BaseDictionary* content = nullptr;
    if (document->readFile(path))
        content = autorelease(retain(document->content_));
    release(document);
    return content;
}

bool GPXDocument::save(const BaseDictionary* content, const BaseString* path)
{
    GPXDocument* document = new GPXDocument;
    document->content_->addEntriesFromDictionary(content);
    const bool written = document->writeFile(path, 0);
    release(document);
    return written;
}

bool GPXDocument::readFile(const BaseString* path)
{
    content_->removeAllObjects();
    XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!path || document.LoadFile(path->cString()) != tinyxml2::XML_SUCCESS) {
        reportRefusal(path, document.ErrorStr());
        return false;
    }
    root_ = document.FirstChildElement("gpx");
    if (!root_) {
        reportRefusal(path, "no gpx element");
        return false;
    }
    BaseAutoreleasePool pool;
    const char* version = root_->Attribute("version");
    const char* creator = root_->Attribute("creator");
    bool read = version && creator;
    if (read) {
        setText(content_, "version", version);
        setText(content_, "creator", creator);
        if (const XMLElement* metadata = root_->FirstChildElement("metadata"))
            content_->setObjectForCStringKey(readMetadata(metadata), "metadata");
        BaseArray* tracks = newArray();
        for (const XMLElement* trk = root_->FirstChildElement("trk"); trk; trk = trk->NextSiblingElement("trk")) {
            BaseDictionary* track = readRouteFields(trk);
            BaseArray* segments = newArray();
            for (const XMLElement* seg = trk->FirstChildElement("trkseg"); seg; seg = seg->NextSiblingElement("trkseg")) {
                BaseDictionary* segment = newDictionary();
                segment->setObjectForCStringKey(readPoints(seg, "trkpt"), "waypoints");
                readWrappedExtensions(seg, segment);
                segments->addObject(segment);
            }
            track->setObjectForCStringKey(segments, "segments");
            tracks->addObject(track);
        }
        content_->setObjectForCStringKey(tracks, "tracks");
        content_->setObjectForCStringKey(readPoints(root_, "wpt"), "waypoints");
        BaseArray* routes = newArray();
        for (const XMLElement* rte = root_->FirstChildElement("rte"); rte; rte = rte->NextSiblingElement("rte")) {
            BaseDictionary* route = readRouteFields(rte);
            route->setObjectForCStringKey(readPoints(rte, "rtept"), "waypoints");
            routes->addObject(route);
        }
        content_->setObjectForCStringKey(routes, "routes");
        readWrappedExtensions(root_, content_);
        for (const char* name : {"xmlns", "xmlns:xsi", "xsi:schemaLocation"})
            if (const char* value = root_->Attribute(name))
                setText(content_, name, value);
    } else {
        reportRefusal(path, version ? "the gpx element has no creator" : "the gpx element has no version");
    }
    root_ = nullptr;
    return read;
}

bool GPXDocument::writeFile(const BaseString* path, int format)
{
    if (!path)
        return false;
    if (format == 1)
        return content_->writeToFile(path, BaseFormatJSON);
    if (format != 0)
        return false;

    BaseAutoreleasePool pool;
    GpxWriter writer;
    XMLDocument& document = writer.document();
    document.InsertEndChild(document.NewDeclaration());
    XMLElement* gpx = document.NewElement("gpx");
    document.InsertEndChild(gpx);
    gpx->SetAttribute("version", "1.1");
    gpx->SetAttribute("creator", kCreator);
    gpx->SetAttribute("xmlns", kGpxNamespace);
    gpx->SetAttribute("xmlns:xsi", kSchemaInstanceNamespace);
    gpx->SetAttribute("xsi:schemaLocation", kSchemaLocation);
    gpx->SetAttribute((std::string("xmlns:") + kExtensionsPrefix).c_str(), kExtensionsNamespace);

    if (const BaseDictionary* metadata = dictionaryEntry(content_, "metadata"))
        writer.metadata(gpx, metadata);
    writer.points(gpx, "wpt", arrayEntry(content_, "waypoints"));
    const BaseArray* routes = arrayEntry(content_, "routes");
    for (uint32_t i = 0; routes && i < routes->count(); ++i)
        if (auto* route = dynamic_cast<BaseDictionary*>(routes->objectAtIndex(i)))
            writer.points(writer.routeFields(gpx, "rte", route), "rtept", arrayEntry(route, "waypoints"));
    const BaseArray* tracks = arrayEntry(content_, "tracks");
    for (uint32_t i = 0; tracks && i < tracks->count(); ++i) {
        auto* track = dynamic_cast<BaseDictionary*>(tracks->objectAtIndex(i));
        if (!track)
            continue;
        XMLElement* trk = writer.routeFields(gpx, "trk", track);
        const BaseArray* segments = arrayEntry(track, "segments");
        for (uint32_t k = 0; segments && k < segments->count(); ++k) {
            auto* segment = dynamic_cast<BaseDictionary*>(segments->objectAtIndex(k));
            if (!segment)
                continue;
            XMLElement* trkseg = writer.element(trk, "trkseg");
            writer.points(trkseg, "trkpt", arrayEntry(segment, "waypoints"));
            writer.wrappedExtensions(trkseg, segment);
        }
    }

    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return writeBytes(path, printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
}
