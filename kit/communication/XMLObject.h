// XMLObject, a remote data request whose reply is parsed into a tree of
// elements, and the tree's elements themselves. The object a parse starts
// on is the root: it has no name, and the document element is its first
// child. The same class parses XML the program already holds. Parsing never
// loads a DTD or an external entity and reads the bytes by their length.
#pragma once

#include <string>
#include <vector>

#include "kit/communication/AsynchronousRemoteDataObject.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSXMLParser.h"
#include "platform/foundation/NSXMLParserDelegate.h"

class XMLObject : public AsynchronousRemoteDataObject, public NSXMLParserDelegate {
public:
    // A new, unstarted request of the URL with the callback set.
    static Ref<XMLObject> xmlObjectFromURLAsync(const std::string& url, Ref<NSObject> target, Method method,
                                                Ref<NSObject> context);
    // Created, marked high priority and posted at once (not queued).
    static Ref<XMLObject> xmlObjectFromURLAsync(const std::string& url, Ref<NSObject> target, Method method,
                                                const NSData* postData, const std::string& contentType,
                                                Ref<NSObject> context = nullptr);
    // An empty root, for parseData.
    static Ref<XMLObject> xmlObject();

    // Parses held XML into this object's subtree; `valid` is the result.
    [[nodiscard]] bool parseData(const NSData* data);

    // The first child of each name along the dotted path; null when a step
    // has no such child or the path is empty.
    XMLObject* elementAtPath(const std::string& path);
    // The text of elementAtPath, null without an element or without text.
    NSString* contentAtPath(const std::string& path);
    // This element's direct children of the name, in document order.
    std::vector<Ref<XMLObject>> elementsOfName(const std::string& name) const;

    NSString* name() const noexcept { return name_.get(); }
    void setName(Ref<NSString> name) { name_ = std::move(name); }
    // Null until the first text.
    NSString* content() const noexcept { return content_.get(); }
    NSDictionary* attributesDict() const noexcept { return attributes_.get(); }
    void setAttributesDict(Ref<NSDictionary> attributes) { attributes_ = std::move(attributes); }
    XMLObject* parent() const noexcept { return parent_; }
    void setParent(XMLObject* parent) noexcept { parent_ = parent; }
    const std::vector<Ref<XMLObject>>& children() const noexcept { return children_; }
    // "* {name=content} [ Children : ... ]".
    std::string description() const override;

    void didStartElement(NSXMLParser* parser, NSString* elementName, NSString* namespaceURI, NSString* qualifiedName,
                         NSDictionary* attributes) override;
    void didEndElement(NSXMLParser* parser, NSString* elementName, NSString* namespaceURI,
                       NSString* qualifiedName) override;
    void foundCharacters(NSXMLParser* parser, NSString* characters) override;
    void parseErrorOccurred(NSXMLParser* parser, NSError* error) override;

protected:
    explicit XMLObject(std::string url);
    void willComplete() override;

private:
    [[nodiscard]] bool parse(const NSData* data);

    XMLObject* parent_ = nullptr;
    std::vector<Ref<XMLObject>> children_;
    Ref<NSString> name_;
    Ref<NSString> content_;
    Ref<NSDictionary> attributes_;
};
