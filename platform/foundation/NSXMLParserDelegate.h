#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"

class NSXMLParser;

// The events of a parse, in document order. The parser's delegate may be
// changed from inside an event; the next event goes to the new one.
class NSXMLParserDelegate {
public:
    virtual ~NSXMLParserDelegate() = default;
    // With namespace processing `elementName` is the local name and
    // `namespaceURI` the element's namespace (null without one); otherwise
    // `elementName` is the name as written and `namespaceURI` null.
    // `qualifiedName` is the name as written, with namespace processing only.
    virtual void didStartElement(NSXMLParser* parser, NSString* elementName, NSString* namespaceURI,
                                 NSString* qualifiedName, NSDictionary* attributes) = 0;
    virtual void didEndElement(NSXMLParser* parser, NSString* elementName, NSString* namespaceURI,
                               NSString* qualifiedName) = 0;
    // Text and CDATA sections.
    virtual void foundCharacters(NSXMLParser* parser, NSString* characters) = 0;
    virtual void parseErrorOccurred(NSXMLParser* parser, NSError* error) = 0;
};
