/*
 * Turns an XML reply into a tree in which each element is itself an XMLObject. The parser's
 * delegate moves down to a new child at a start tag and back to its parent at the end tag, so each
 * object receives only its own text and children. The object that was requested stands for the
 * document, with the root element as its child, so paths begin with the root's name. A finished
 * request is parsed in willComplete, and the outcome decides whether it is valid.
 */
#include "kit/communication/XMLObject.h"

#include "platform/foundation/NSLog.h"

XMLObject::XMLObject(std::string url) : AsynchronousRemoteDataObject(std::move(url)) {}

Ref<XMLObject> XMLObject::xmlObjectFromURLAsync(const std::string& url, Ref<NSObject> target, Method method,
                                                Ref<NSObject> context)
{
    Ref<XMLObject> request(new XMLObject(url));
    request->setCallback(std::move(target), method, std::move(context));
    return request;
}

Ref<XMLObject> XMLObject::xmlObjectFromURLAsync(const std::string& url, Ref<NSObject> target, Method method,
                                                const NSData* postData, const std::string& contentType,
                                                Ref<NSObject> context)
{
    Ref<XMLObject> request = xmlObjectFromURLAsync(url, std::move(target), method, std::move(context));
    // Set before postData, which starts the request, so the priority is known by then.
    request->setHighPriority(true);
    request->postData(postData, contentType);
    return request;
}

// Makes the tree's nodes, which have no address or callback and are not sent.
Ref<XMLObject> XMLObject::xmlObject()
{
    return Ref<XMLObject>(new XMLObject(""));
}

bool XMLObject::parse(const NSData* data)
{
    Ref<NSXMLParser> parser = NSXMLParser::parserWithData(data);
    // With namespaces processed, the parser reports local names, so an element written as s:Body
    // is found as Body.
    parser->setShouldProcessNamespaces(true);
    // No entity from outside the document, whatever it declares.
    parser->setShouldResolveExternalEntities(false);
    parser->setDelegate(this);
    return parser->parse();
}

// For XML already at hand: it builds the same tree with no request involved.
bool XMLObject::parseData(const NSData* data)
{
    setValid(parse(data));
    return valid();
}

void XMLObject::willComplete()
{
    const std::string& bytes = receivedBytes();
    Ref<NSData> data = NSData::dataWithBytes(bytes.data(), bytes.size());
    setValid(parse(data.get()));
    if (!valid())
        NSLog("\n***********\nXMLObject : protocol error : URL : \n%@\n***********\n", loggableURL().c_str());
}

// Takes the first child that matches at each level and does not go back: if the first a has no b,
// "a.b" gives null even when a second a has one. The result is not a new reference; the tree owns
// it.
XMLObject* XMLObject::elementAtPath(const std::string& path)
{
    if (path.empty())
        return nullptr;
    XMLObject* element = this;
    size_t start = 0;
    for (;;) {
        const size_t dot = path.find('.', start);
        // For "a.b" the first round takes one character from 0 and the second starts at 2. There
        // dot is npos, and the huge count is cut off at the end of the string.
        const std::string component = path.substr(start, dot - start);
        XMLObject* next = nullptr;
        for (const Ref<XMLObject>& child : element->children_) {
            if (child->name_ && child->name_->text() == component) {
                next = child.get();
                break;
            }
        }
        if (!next)
            return nullptr;
        element = next;
        if (dot == std::string::npos)
            return element;
        start = dot + 1;
    }
}

NSString* XMLObject::contentAtPath(const std::string& path)
{
    XMLObject* element = elementAtPath(path);
    return element ? element->content() : nullptr;
}

// Looks at direct children only, in document order, and takes the name whole, so a dot in it does
// not split it.
std::vector<Ref<XMLObject>> XMLObject::elementsOfName(const std::string& name) const
{
    std::vector<Ref<XMLObject>> found;
    found.reserve(50);
    for (const Ref<XMLObject>& child : children_) {
        if (child->name_ && child->name_->text() == name)
            found.push_back(child);
    }
    return found;
}

// Recurses through the children; an element a with text x and no children gives "* {a=x} [
// Children : () ]".
std::string XMLObject::description() const
{
    std::string children = "(";
    for (size_t i = 0; i < children_.size(); ++i)
        children += (i ? ", " : "") + children_[i]->description();
    children += ")";
    return "* {" + (name_ ? name_->text() : "(null)") + "=" + (content_ ? content_->text() : "(null)") +
           "} [ Children : " + children + " ]";
}

void XMLObject::didStartElement(NSXMLParser* parser, NSString* elementName, NSString*, NSString*,
                                NSDictionary* attributes)
{
    if (children_.empty())
        children_.reserve(50);
    Ref<XMLObject> child = xmlObject();
    child->parent_ = this;
    child->name_ = elementName;
    child->attributes_ = attributes;
    // The list keeps the child alive once the local reference ends, while the parser is still
    // reporting to it.
    children_.push_back(child);
    parser->setDelegate(child.get());
}

// Runs on the element that is ending, since that is the current delegate.
void XMLObject::didEndElement(NSXMLParser* parser, NSString*, NSString*, NSString*)
{
    parser->setDelegate(parent_);
}

void XMLObject::foundCharacters(NSXMLParser*, NSString* characters)
{
    // Text can arrive in pieces, so it is appended: "ab" and then "cd" give "abcd". Text before
    // and after a child element is joined the same way.
    const std::string joined = (content_ ? content_->text() : std::string()) + characters->text();
    content_ = NSString::stringWithBytes(joined.data(), joined.size());
}

// Only logs; the failure itself reaches the caller through the result of parse. The content shown
// belongs to the element being read when the error came.
void XMLObject::parseErrorOccurred(NSXMLParser*, NSError* error)
{
    NSLog("XML Parser error (current content %@) : %@", content_.get(), error);
}
