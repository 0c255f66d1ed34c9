/*
 * Turns XML bytes into delegate calls in two stages: parse() first builds the complete tinyxml2
 * tree, then sends a walker over it. Because the tree is finished before the walk starts, a
 * document with an error yields one error event and no element events. The walker keeps a stack
 * with one set of namespace declarations per open element, pushed on entry and popped on exit, and
 * resolves names against it.
 */
#include "platform/foundation/NSXMLParser.h"

#include <tinyxml2.h>

#include <map>
#include <string_view>
#include <vector>

#include "platform/codec/UTF8Validity.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSStringFromText.h"

namespace {

// Walks the document in order and turns it into the delegate's events;
// with namespace processing it keeps the declarations in scope.
class EventWalker : public tinyxml2::XMLVisitor {
public:
    EventWalker(NSXMLParser* parser, bool processNamespaces) : parser_(parser), processNamespaces_(processNamespaces)
    {
    }

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* first) override
    {
        Ref<NSMutableDictionary> attributes = NSMutableDictionary::dictionaryWithCapacity(4);
        std::map<std::string, std::string> declared;
        for (const tinyxml2::XMLAttribute* attribute = first; attribute; attribute = attribute->Next()) {
            const std::string_view name = attribute->Name();
            // Declarations are recorded for name lookup and also stay among the attributes the
            // delegate receives.
            if (processNamespaces_ && (name == "xmlns" || name.substr(0, 6) == "xmlns:"))
                declared[std::string(name == "xmlns" ? "" : name.substr(6))] = attribute->Value();
            // A character reference can still make a value that is no text
            // (a lone surrogate): such an attribute is left out.
            Ref<NSString> key = nsString(name), value = nsString(attribute->Value());
            if (key && value)
                attributes->setObject(value, key);
        }
        // Pushed even when empty, since VisitExit() pops once per element, and before the name is
        // resolved, since an element may use a prefix it declares itself.
        scopes_.push_back(std::move(declared));
        const Names names = namesOf(element.Name());
        if (NSXMLParserDelegate* delegate = parser_->delegate())
            delegate->didStartElement(parser_, names.element.get(), names.namespaceURI.get(), names.qualified.get(),
                                      attributes.get());
        // True lets tinyxml2 go on into the children; false would skip them.
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override
    {
        // Resolved before the pop, so that the end event carries the same namespace as the start
        // event.
        const Names names = namesOf(element.Name());
        scopes_.pop_back();
        if (NSXMLParserDelegate* delegate = parser_->delegate())
            delegate->didEndElement(parser_, names.element.get(), names.namespaceURI.get(), names.qualified.get());
        return true;
    }

    bool Visit(const tinyxml2::XMLText& node) override
    {
        if (NSXMLParserDelegate* delegate = parser_->delegate())
            delegate->foundCharacters(parser_, nsString(node.Value()).get());
        return true;
    }

private:
    // Holds the references for the length of a delegate call, which is handed bare pointers.
    struct Names {
        Ref<NSString> element;
        Ref<NSString> namespaceURI;
        Ref<NSString> qualified;
    };

    // With namespace processing, "a:b" inside xmlns:a="u" gives element "b", namespace "u" and
    // qualified name "a:b". A prefix that nothing declares leaves the namespace null and is not an
    // error.
    Names namesOf(std::string_view name) const
    {
        if (!processNamespaces_)
            return {nsString(name), nullptr, nullptr};
        // Only the first colon splits: "a:b:c" has the prefix "a" and the local name "b:c".
        const size_t colon = name.find(':');
        const std::string prefix(colon == std::string_view::npos ? "" : name.substr(0, colon));
        const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
        Ref<NSString> uri;
        // Searched from the innermost element outwards, so a redeclared prefix hides the outer
        // one.
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
            auto found = scope->find(prefix);
            if (found != scope->end()) {
                uri = nsString(found->second);
                break;
            }
        }
        return {nsString(local), uri, nsString(name)};
    }

    NSXMLParser* const parser_;
    // Copied when the walk starts: changing the option from inside an event affects only a later
    // parse.
    const bool processNamespaces_;
    // Prefix to namespace for each open element, innermost last; the default namespace is kept
    // under the empty prefix.
    std::vector<std::map<std::string, std::string>> scopes_;
};

}  // namespace

NSXMLParser::NSXMLParser(std::string bytes) : bytes_(std::move(bytes)) {}

Ref<NSXMLParser> NSXMLParser::parserWithData(const NSData* data)
{
    std::string bytes;
    // Null data leaves the bytes empty, which parse() later reports as an empty document.
    if (data)
        bytes.assign(static_cast<const char*>(data->bytes()), data->length());
    return Ref<NSXMLParser>(new NSXMLParser(std::move(bytes)));
}

bool NSXMLParser::parse()
{
    // The parser can be run again over the same bytes, and an old error would otherwise make that
    // run fail.
    error_.reset();
    // Entities are expanded, and the spaces around a text are kept where collapsing would alter
    // it.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Names, values and texts become strings, which only UTF-8 makes.
    const tinyxml2::XMLError code = isValidUTF8(bytes_) ? document.Parse(bytes_.data(), bytes_.size())
                                                        : tinyxml2::XML_ERROR_PARSING;
    // A document holding only a comment, for example, parses without error yet has no root
    // element.
    if (code == tinyxml2::XML_SUCCESS && !document.RootElement()) {
        error_ = NSError::errorWithDomain(NSXMLParserErrorDomain, tinyxml2::XML_ERROR_EMPTY_DOCUMENT,
                                          "the document has no element");
    } else if (code != tinyxml2::XML_SUCCESS) {
        // Bytes that fail the UTF-8 check never reach tinyxml2, so the document itself records no
        // error; that tells this case from a real parsing error with the same code.
        const char* description = code == tinyxml2::XML_ERROR_PARSING && !document.Error() ? "the document is not UTF-8 text"
                                                                                            : document.ErrorStr();
        error_ = NSError::errorWithDomain(NSXMLParserErrorDomain, code, description ? description : "parse error");
    }
    if (error_) {
        if (delegate_)
            delegate_->parseErrorOccurred(this, error_.get());
        return false;
    }
    EventWalker walker(this, processNamespaces_);
    // The result is ignored because no visit method of the walker stops the walk.
    document.Accept(&walker);
    return true;
}
