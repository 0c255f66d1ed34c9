/*
 * Parses a multipart/form-data body from a stream into a dictionary of text values and upload
 * paths. The method parse skips to the first delimiter and then calls readPart until it returns
 * false. They work on one shared buffer_: fill appends bytes from the stream, while readLine and
 * copyUntilDelimiter take bytes off the front, so its first byte is the next one not yet parsed.
 * The calls must follow the order of the body, since readPart expects the delimiter before its
 * part to be gone already. Only complete_ tells a closed body from one that broke off.
 */
#include "qlx/http/HTTPFormParser.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/http/HTTPRequestPath.h"
#include "qlx/http/HTTPText.h"
#include "qlx/io/IOAbstract.h"

namespace {

constexpr uint32_t kBlockLength = 65535;

// Returns the first match, still owned by the headers, or null when there is none.
BaseString* headerNamed(BaseTypedDictionary<BaseString>* headers, std::string_view name)
{
    for (BaseTypedDictionary<BaseString>::ConstIterator header(headers); header; header.next()) {
        if (HTTPText::equalsIgnoringCase(header.key()->view(), name))
            return header.value();
    }
    return nullptr;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The parameters after the first ";" of a header value ("form-data;
// name="a"; filename="b""), names in lower case; quoted values lose their
// quotes and may hold ";". A backslash is a plain byte: browsers send names
// as they are (and escape a double quote as "%22").
std::vector<std::pair<std::string, std::string>> headerParameters(std::string_view value)
{
    std::vector<std::pair<std::string, std::string>> parameters;
    std::size_t i = value.find(';');
    while (i != std::string_view::npos && i < value.size()) {
        ++i;  // past the ";"
        const std::size_t equals = value.find('=', i);
        const std::size_t nextSemicolon = value.find(';', i);
        // A piece without "=" is skipped: in "form-data; x; name=a" the ";" after x comes before
        // the next "=", so the scan moves on to it.
        if (equals == std::string_view::npos || (nextSemicolon != std::string_view::npos && nextSemicolon < equals)) {
            i = nextSemicolon;
            continue;
        }
        std::string name(trimmed(value.substr(i, equals - i)));
        for (char& c : name)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        std::size_t j = equals + 1;
        while (j < value.size() && (value[j] == ' ' || value[j] == '\t'))
            ++j;
        std::string text;
        if (j < value.size() && value[j] == '"') {
            // Searching for the next ";" only after the closing quote keeps a ";" inside the
            // quotes in the text. Without a closing quote the rest of the value is taken and the
            // loop ends.
            const std::size_t close = value.find('"', j + 1);
            text = value.substr(j + 1, close == std::string_view::npos ? std::string_view::npos : close - j - 1);
            i = close == std::string_view::npos ? close : value.find(';', close);
        } else {
            const std::size_t end = value.find(';', j);
            text = trimmed(value.substr(j, end == std::string_view::npos ? std::string_view::npos : end - j));
            i = end;
        }
        parameters.emplace_back(std::move(name), std::move(text));
    }
    return parameters;
}

const std::string* parameterNamed(const std::vector<std::pair<std::string, std::string>>& parameters,
                                  std::string_view name)
{
    for (const auto& parameter : parameters) {
        if (parameter.first == name)
            return &parameter.second;
    }
    return nullptr;
}

// Removes an upload's file and the folder made for it.
void removeUpload(BaseFile* file)
{
    BaseString* path = file->path();
    (void)file->closeFile();
    (void)BaseFile::removeItemAtPath(path, 0);  // there may be nothing to remove
    (void)BaseFile::removeItemAtPath(path->stringByDeletingLastPathComponent(), 0);
}

}  // namespace

HTTPFormParser::HTTPFormParser(IOAbstract* input, BaseTypedDictionary<BaseString>* headers)
    : input_(retain(input)), fields_(new BaseDictionary())
{
    if (const BaseString* type = headerNamed(headers, "content-type")) {
        const auto parameters = headerParameters(type->view());
        // RFC 2046: a boundary has 1 to 70 characters.
        if (const std::string* boundary = parameterNamed(parameters, "boundary");
            boundary && !boundary->empty() && boundary->size() <= 70) {
            boundary_ = new BaseString(boundary->c_str());
            // Set together with boundary_, so parse can test boundary_ alone before the delimiter
            // is used.
            delimiter_ = "\r\n--" + *boundary;
        }
    }
    // A negative length becomes 0, and text without a leading number also gives 0; fill then reads
    // nothing.
    if (const BaseString* length = headerNamed(headers, "content-length"))
        total_ = std::max(0LL, std::strtoll(length->cString(), nullptr, 10));
}

HTTPFormParser::~HTTPFormParser()
{
    release(input_);
    release(fields_);
    release(boundary_);
}

const char* HTTPFormParser::className() const
{
    return "HTTPFormParser";
}

bool HTTPFormParser::fill()
{
    if (!input_ || consumed_ >= total_)
        return false;
    uint32_t count = static_cast<uint32_t>(std::min<int64_t>(kBlockLength, total_ - consumed_));
    const std::size_t start = buffer_.size();
    // The buffer is enlarged first so that the stream can write straight behind the unused bytes.
    // It is cut back afterwards, to the old size on failure or to the count that really arrived.
    buffer_.resize(start + count);
    if (!input_->read(buffer_.data() + start, count) || count == 0) {
        buffer_.resize(start);
        return false;
    }
    buffer_.resize(start + count);
    consumed_ += count;
    return true;
}

bool HTTPFormParser::readLine(std::string& line, uint32_t limit)
{
    std::size_t end;
    while ((end = buffer_.find("\r\n")) == std::string::npos) {
        // Checked before more is read, so a line that never ends cannot grow the buffer without
        // bound.
        if (buffer_.size() > limit || !fill())
            return false;
    }
    // One fill can bring 65535 bytes, so the CRLF may turn up past the limit: a line of 20000
    // bytes that arrives at once is refused here.
    if (end > limit)
        return false;
    line.assign(buffer_, 0, end);
    buffer_.erase(0, end + 2);
    return true;
}

bool HTTPFormParser::copyUntilDelimiter(BaseFile* file, std::string* text)
{
    // Passes on the first count bytes but leaves them in the buffer; the callers erase them. The
    // text's limit is tested before the append, so exactly 65536 bytes still fit. With neither a
    // file nor a text the bytes are dropped, which counts as success.
    auto emit = [&](std::size_t count) {
        if (file)
            return file->write(buffer_.data(), static_cast<uint32_t>(count));
        if (text) {
            if (text->size() + count > kMaximumFieldLength)
                return false;
            text->append(buffer_, 0, count);
        }
        return true;
    };
    for (;;) {
        const std::size_t found = buffer_.find(delimiter_);
        if (found != std::string::npos) {
            if (!emit(found))
                return false;
            buffer_.erase(0, found + delimiter_.size());
            return true;
        }
        // The last bytes may be the start of a delimiter: they wait for more.
        const std::size_t keep = delimiter_.size() - 1;
        if (buffer_.size() > keep) {
            if (!emit(buffer_.size() - keep))
                return false;
            buffer_.erase(0, buffer_.size() - keep);
        }
        if (!fill())
            return false;
    }
}

BaseFile* HTTPFormParser::newUploadFile(const BaseString* fileName)
{
    BaseString* name = HTTPRequestPath::uploadFileName(fileName);
    if (!name)
        return nullptr;
    // A copy of the folder's path, because mkdtemp writes the name it chose over the six X in
    // place.
    std::string folder(BaseFile::temporaryDirectory()->view());
    folder += "/HTTPUpload-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return nullptr;
    auto* path = new (0) BaseString(folder.c_str());
    path->appendPathComponent(name);
    auto* file = new (0) BaseFile(path, BaseFileModeReadWriteTruncate);
    if (!file->isValid()) {
        (void)BaseFile::removeItemAtPath(path->stringByDeletingLastPathComponent(), 0);  // the folder is empty: the file was not made
        return nullptr;
    }
    return file;
}

// True means the delimiter after this part has been taken off and another part may follow. False
// covers both the closing "--", which also sets complete_, and any failure.
bool HTTPFormParser::readPart()
{
    // After a delimiter: "--" closes the body; otherwise optional blanks and
    // a CRLF open the next part.
    while (buffer_.size() < 2) {
        if (!fill())
            return false;
    }
    if (buffer_.compare(0, 2, "--") == 0) {
        complete_ = true;
        return false;
    }
    std::string line;
    if (!readLine(line, kMaximumPartHeaderLength) || !trimmed(line).empty())
        return false;

    // Both pointers lead into disposition. They are looked up again whenever it is assigned, so
    // neither is left pointing at replaced strings.
    const std::string* name = nullptr;
    const std::string* fileName = nullptr;
    std::vector<std::pair<std::string, std::string>> disposition;
    uint32_t headerLength = 0;
    for (;;) {
        if (!readLine(line, kMaximumPartHeaderLength))
            return false;
        // The 2 is the CRLF that readLine took off. This sum limits the whole header block, where
        // the limit given to readLine holds for one line only.
        headerLength += static_cast<uint32_t>(line.size()) + 2;
        if (headerLength > kMaximumPartHeaderLength)
            return false;
        if (line.empty())
            break;
        if (HTTPText::hasPrefixIgnoringCase(line, "content-disposition:")) {
            // The whole line can be passed, header name included, because parameters are only
            // looked for after the first ";".
            disposition = headerParameters(line);
            name = parameterNamed(disposition, "name");
            fileName = parameterNamed(disposition, "filename");
        }
    }

    // An empty file name, as from a file input left blank, takes the text path below and stores
    // the part's content as a plain value.
    if (fileName && !fileName->empty()) {
        BaseFile* file = newUploadFile(new (0) BaseString(fileName->c_str()));
        if (!file)
            return copyUntilDelimiter(nullptr, nullptr);  // refused: its bytes are skipped
        if (!copyUntilDelimiter(file, nullptr)) {
            removeUpload(file);
            return false;
        }
        // The upload's last bytes may be lost in a failed close.
        if (!file->closeFile()) {
            removeUpload(file);
            return false;
        }
        // Reached only after a full copy and a successful close, so fields_ never names a partial
        // file.
        if (name)
            fields_->setObjectForKey(file->path(), new (0) BaseString(name->c_str()));
        else
            removeUpload(file);  // nobody could find it
        return true;
    }
    std::string value;
    if (!copyUntilDelimiter(nullptr, &value))
        return false;
    if (name)
        fields_->setObjectForKey(new (0) BaseString(value.data(), static_cast<int>(value.size())),
                                 new (0) BaseString(name->c_str()));
    return true;
}

BaseDictionary* HTTPFormParser::parse()
{
    if (!boundary_ || complete_)
        return fields_;
    // The first delimiter may open the body without the CRLF before it.
    buffer_ = "\r\n";
    // Drops the preamble. A body that starts with "--b" matches "\r\n--b" thanks to the two bytes
    // put in front.
    if (copyUntilDelimiter(nullptr, nullptr)) {
        while (readPart()) {
        }
    }
    // After a broken parse the rest of the input is left unread.
    if (complete_) {
        // The epilogue after the closing delimiter is read and dropped.
        while (fill())
            buffer_.clear();
    }
    return fields_;
}
