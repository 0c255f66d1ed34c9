// Saving base values as text or in the binary object format and loading them
// back by sniffing their first bytes: the save and load operations of
// BaseObject, which need the buffer and the readers.
#include <atomic>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseString.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/formats/PropertyListParser.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/serializer/BaseSerializer.h"

namespace {

// The serializer's reader takes values only, so loaded bytes never write a file.
std::atomic<BaseObject::BinaryObjectWriter> binaryWriter {&BaseSerializer::writeObjectToStream};
std::atomic<BaseObject::BinaryObjectReader> binaryReader {&BaseSerializer::readObjectFromStream};

}  // namespace

void BaseObject::registerBinaryObjectFormat(BinaryObjectWriter writer, BinaryObjectReader reader)
{
    binaryWriter.store(writer, std::memory_order_release);
    binaryReader.store(reader, std::memory_order_release);
}

bool BaseObject::writeTo(IOAbstract* stream, uint32_t formatWord) const
{
    if (!stream)
        return false;
    if (formatWord == BaseFormatXMLPropertyList) {
        // A whole document, so that the loader recognises what it wrote.
        BaseString* document = BaseString::stringWithFormat(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n%S\n</plist>\n",
            toString(BaseFormatXMLPropertyList));
        return stream->writeString(document);
    }
    if (formatWord & BaseFormatJSON)
        return stream->writeString(toString(BaseFormatJSON));
    if (formatWord & BaseFormatBinary) {
        BinaryObjectWriter writer = binaryWriter.load(std::memory_order_acquire);
        return writer && writer(this, stream);
    }
    return false;
}

BaseBuffer* BaseObject::serialize(uint32_t formatWord) const
{
    auto* buffer = new (0) BaseBuffer();
    BaseAutoreleasePool pool;
    return writeTo(buffer, formatWord) ? buffer : nullptr;
}

bool BaseObject::writeToFile(const BaseString* path, uint32_t formatWord) const
{
    BaseAutoreleasePool pool;
    BaseBuffer* buffer = serialize(formatWord);
    return buffer && buffer->writeToFile(path, BaseFormatBinary);
}

BaseObject* BaseObject::objectWithContentsOfFile(const BaseString* path, int* detectedFormat)
{
    // On the heap: a reader may keep a reference to the buffer it reads.
    auto* buffer = new BaseBuffer();
    BaseObject* object = buffer->readFile(path) ? objectWithBuffer(buffer, detectedFormat) : nullptr;
    release(buffer);
    return object;
}

BaseObject* BaseObject::objectWithBuffer(BaseBuffer* buffer, int* detectedFormat)
{
    if (!buffer)
        return nullptr;
    int format;
    BaseObject* object = nullptr;
    char first = buffer->length() ? buffer->bytes()[0] : 0;
    if (buffer->hasPrefix("<?xml ")) {
        format = BaseFormatXMLPropertyList;
        object = parsePropertyListBuffer(buffer);
    } else if (first == '{' || first == '[' || first == '"') {
        format = BaseFormatJSON;
        object = parseJsonBuffer(buffer);
    } else {
        format = BaseFormatBinary;
        if (BinaryObjectReader reader = binaryReader.load(std::memory_order_acquire)) {
            // The reader starts at the first byte, and the caller's read
            // position survives the call.
            int64_t position = buffer->tell();
            // Seeking in a buffer within its length cannot fail.
            (void)buffer->seek(0);
            object = reader(buffer);
            (void)buffer->seek(position);
        }
    }
    if (detectedFormat)
        *detectedFormat = format;
    return object;
}
