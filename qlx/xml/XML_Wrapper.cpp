/*
 * Builds a TinyXML document from dotted paths such as "a.b" and prints it indented. The setters
 * meet in the one taking a C string, which finds or creates the element for a path and index and
 * then writes its text. The document owns the nodes linked into it, so deleting it frees them too.
 */
#include "qlx/xml/XML_Wrapper.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

#include "qlx/core/BaseString.h"

XML_Wrapper::XML_Wrapper() : document_(new TiXmlDocument())
{
    document_->LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
}

XML_Wrapper::~XML_Wrapper()
{
    delete document_;
}

// Follows the first child of each name along the path, then moves index places among the siblings
// bearing the last name. Returns null for a path or name that is empty or too long, or for a
// missing element that may not be created.
TiXmlElement* XML_Wrapper::elementForPath(const char* path, int index, bool createMissing, TiXmlNode* parent)
{
    if (!path || std::strlen(path) >= kMaximumPathLength)
        return nullptr;
    TiXmlNode* node = parent ? parent : document_;
    TiXmlNode* lastParent = node;
    TiXmlElement* element = nullptr;
    std::string name;
    for (const char* rest = path;;) {
        const char* dot = std::strchr(rest, '.');
        name.assign(rest, dot ? static_cast<std::size_t>(dot - rest) : std::strlen(rest));
        if (name.empty() || name.size() >= kMaximumNameLength)
            return nullptr;
        lastParent = node;
        element = node->FirstChildElement(name.c_str());
        if (!element) {
            if (!createMissing)
                return nullptr;
            element = node->LinkEndChild(new TiXmlElement(name.c_str()))->ToElement();
        }
        node = element;
        if (!dot)
            break;
        rest = dot + 1;
    }
    // With path "a.b", index 2 and a single b under a, two more are appended and the last is
    // returned. An index of zero or less keeps the first.
    for (int step = 0; step < index; ++step) {
        TiXmlElement* next = element->NextSiblingElement(name.c_str());
        if (!next) {
            if (!createMissing)
                return nullptr;
            next = lastParent->LinkEndChild(new TiXmlElement(name.c_str()))->ToElement();
        }
        element = next;
    }
    return element;
}

void XML_Wrapper::setText(const char* path, int index, const char* text, TiXmlNode* parent)
{
    // Returning before the lookup means that a null text creates no element.
    if (!text)
        return;
    TiXmlElement* element = elementForPath(path, index, true, parent);
    if (!element)
        return;
    // An existing first child takes the new value, so setting a text twice replaces it.
    if (TiXmlNode* child = element->FirstChild())
        child->SetValue(text);
    else
        element->LinkEndChild(new TiXmlText(text));
}

void XML_Wrapper::setText(const char* path, int index, const BaseString* text, TiXmlNode* parent)
{
    if (text)
        setText(path, index, text->cString(), parent);
}

void XML_Wrapper::setInteger(const char* path, int index, long long value, TiXmlNode* parent)
{
    // The temporary string lives until the call returns, so its pointer stays valid throughout.
    setText(path, index, std::to_string(value).c_str(), parent);
}

BaseString* XML_Wrapper::printDocument() const
{
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    document_->Accept(&printer);
    return new (0) BaseString(printer.CStr(), static_cast<int>(printer.Size()));
}

BaseString* XML_Wrapper::toString(uint32_t) const
{
    return printDocument();
}

const char* XML_Wrapper::className() const
{
    return "BaseObject";
}
