// HTTPFormParser, the reader of a multipart/form-data upload (RFC 7578): a
// text field becomes its value, a file field the path of a temporary file
// that holds exactly the uploaded bytes.
//
// The body moves through in blocks of at most 65535 bytes and only the tail
// that may still hold a boundary stays in memory. Each file part gets a
// folder of its own ("HTTPUpload-XXXXXX" in the temporary folder, readable
// by this user only) in which the file keeps the last component of the name
// the client gave, so a name can neither leave that folder nor meet another
// upload's file. Whoever takes the file over removes it and its folder.
//
// Use: construct with the body stream of the request
// (HTTPTransactionAbstract::bodyReader, which bounds the body and the time
// each wait may take) and the received headers, then `parse`.
#pragma once

#include <cstdint>
#include <string>

#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseTypedDictionary.h"

class BaseDictionary;
class BaseFile;
class BaseString;
class IOAbstract;

class HTTPFormParser : public BaseObject {
public:
    // Bytes a text field's value may have.
    static constexpr uint32_t kMaximumFieldLength = 65536;
    // Bytes a part's header block may have.
    static constexpr uint32_t kMaximumPartHeaderLength = 16384;

    // The input is retained. "Content-Type" gives the boundary and
    // "Content-Length" the body's length (0 when absent: nothing is read);
    // header names are compared without regard to case.
    HTTPFormParser(IOAbstract* input, BaseTypedDictionary<BaseString>* headers);
    ~HTTPFormParser() override;

    // Reads the body to its end and returns the fields (owned by the parser,
    // valid while it lives). A body that breaks off or breaks the rules ends
    // the parse with the fields complete so far; a file cut short is removed
    // and not named.
    BaseDictionary* parse();
    // True once the body was read to its closing boundary.
    bool isComplete() const { return complete_; }
    // Bytes of the body read so far.
    int64_t consumed() const { return consumed_; }

    const char* className() const override;

private:
    // Reads more of the body into the buffer; false at its end or when a
    // read fails.
    [[nodiscard]] bool fill();
    // Takes one CRLF-terminated line (without it) off the buffer.
    [[nodiscard]] bool readLine(std::string& line, uint32_t limit);
    // Passes the bytes before the next delimiter to the sink (a file, a
    // text, or nowhere) and takes the delimiter off the buffer. False when
    // the body ended first, the text grew over its limit or the file could
    // not be written.
    [[nodiscard]] bool copyUntilDelimiter(BaseFile* file, std::string* text);
    // Reads one part after its delimiter; false when the parse ends.
    [[nodiscard]] bool readPart();
    // A new file for an upload named so, in a folder of its own; null when
    // the name is refused or the file cannot be made.
    BaseFile* newUploadFile(const BaseString* fileName);

    IOAbstract* input_;
    BaseDictionary* fields_;
    int64_t total_ = 0;
    int64_t consumed_ = 0;
    BaseString* boundary_ = nullptr;
    // The delimiter "\r\n--" + boundary, and the bytes read but not used.
    std::string delimiter_;
    std::string buffer_;
    bool complete_ = false;
};
