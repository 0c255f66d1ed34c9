// XML_Wrapper builds small XML documents by dotted element paths over
// TinyXML and prints them: "D:multistatus.D:response" names the first
// "D:response" under the first "D:multistatus", and an index picks a later
// sibling of the last name. The WebDAV server builds its multi-status
// answers with it.
//
// Elements belong to the document; the operations hand them out without
// ownership, for callers that set attributes through TinyXML itself.
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseString;
class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

class XML_Wrapper : public BaseObject {
public:
    // Bytes of a path, and of one of its element names, that are too many.
    static constexpr uint32_t kMaximumPathLength = 512;
    static constexpr uint32_t kMaximumNameLength = 128;

    // An empty document holding only the declaration (version "1.0").
    XML_Wrapper();
    ~XML_Wrapper() override;

    XML_Wrapper(const XML_Wrapper&) = delete;
    XML_Wrapper& operator=(const XML_Wrapper&) = delete;

    // The element the dotted path names below the parent (null: the
    // document), following the first child of each name; the index selects
    // the (index+1)-th element of the last name. With `createMissing`, every
    // missing element is appended on the way; without, a missing one gives
    // null and nothing changes. Null for a path of kMaximumPathLength bytes
    // or more, or a name of kMaximumNameLength or more, or an empty name.
    TiXmlElement* elementForPath(const char* path, int index, bool createMissing, TiXmlNode* parent);
    // Sets the text of the element (created when missing): the value of its
    // first child is replaced when it has one, else a text child is added.
    // Nothing for a null text.
    void setText(const char* path, int index, const char* text, TiXmlNode* parent);
    void setText(const char* path, int index, const BaseString* text, TiXmlNode* parent);
    // setText with the integer's decimal text.
    void setInteger(const char* path, int index, long long value, TiXmlNode* parent);

    // The printed document: four spaces of indent per level, "\n" line
    // breaks. A new pool-owned string.
    BaseString* printDocument() const;
    // printDocument, whatever the format word.
    BaseString* toString(uint32_t formatWord) const override;
    // "BaseObject".
    const char* className() const override;

    TiXmlDocument* document() const { return document_; }

private:
    TiXmlDocument* document_;
};
