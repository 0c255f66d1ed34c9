// An event-driven XML parser over tinyxml2: the document is read whole from
// its bytes (by their length, never up to a NUL) and walked in order, each
// element, text and end reported to the delegate. It never loads a DTD or
// an external entity: a document type declaration is skipped and only the
// predefined and numeric entities are expanded, whatever the options say.
#pragma once

#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSXMLParserDelegate.h"
#include "platform/foundation/Ref.h"

// The domain of a parse error; its code is tinyxml2's.
inline constexpr char NSXMLParserErrorDomain[] = "NSXMLParserErrorDomain";

class NSXMLParser : public NSObject {
public:
    // A parser over a copy of the data (nil data parses as empty).
    static Ref<NSXMLParser> parserWithData(const NSData* data);

    // Not retained.
    void setDelegate(NSXMLParserDelegate* delegate) noexcept { delegate_ = delegate; }
    NSXMLParserDelegate* delegate() const noexcept { return delegate_; }

    void setShouldProcessNamespaces(bool value) noexcept { processNamespaces_ = value; }
    // Kept for callers that ask; external entities are never resolved.
    void setShouldResolveExternalEntities(bool value) noexcept { resolveExternalEntities_ = value; }
    bool shouldResolveExternalEntities() const noexcept { return resolveExternalEntities_; }

    // Parses the whole document; NO after an error, which the delegate
    // hears of in place of any element event.
    [[nodiscard]] bool parse();
    NSError* parserError() const noexcept { return error_.get(); }

private:
    explicit NSXMLParser(std::string bytes);

    const std::string bytes_;
    NSXMLParserDelegate* delegate_ = nullptr;
    bool processNamespaces_ = false;
    bool resolveExternalEntities_ = false;
    Ref<NSError> error_;
};
