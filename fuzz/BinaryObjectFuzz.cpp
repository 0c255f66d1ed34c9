// Feeds arbitrary bytes to the reader of the binary object format: whatever
// the input, reading must end in null or an object, never crash, hang, take
// memory the input does not justify, or write a file outside the folder it
// receives into.
//
// The first byte picks the reader's situation: bits 0-1 the mode (values
// only, as the loader of buffers and files reads; receiving files; receiving
// files with a delegate folder; package-index mode), bit 2 whether the stream
// can tell what is left (a buffer) or not (as a socket). The rest is the
// stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/serializer/BaseSerializer.h"
#include "qlx/serializer/BaseSerializerDelegate.h"

namespace {

// A stream over the input that cannot tell its position or size.
class UnsizedStream : public IOAbstract {
public:
    UnsizedStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool read(void* destination, uint32_t& count) override
    {
        if (count == 0)
            return true;
        const size_t n = std::min<size_t>(count, size_ - position_);
        if (n == 0) {
            count = 0;
            return false;
        }
        std::memcpy(destination, data_ + position_, n);
        position_ += n;
        count = static_cast<uint32_t>(n);
        return true;
    }
    bool write(const void*, uint32_t) override { return false; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

class FolderDelegate : public BaseSerializerDelegate {
public:
    BaseString* folderForIncomingFile(BaseDictionary*) override { return folder; }
    void serializerProgress(int64_t, int64_t, int64_t) override {}
    BaseString* folder = nullptr;
};

// A private folder holding only "receive" and "documents" between runs.
struct Folders {
    Folders()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qlx-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            __builtin_trap();
        root = pattern;
        std::filesystem::create_directory(root / "receive");
        std::filesystem::create_directory(root / "documents");
    }
    ~Folders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // Traps when anything appeared beside the two folders, then empties them.
    void checkAndClear() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root))
            names.insert(entry.path().filename().string());
        if (names != std::set<std::string> {"documents", "receive"})
            __builtin_trap();
        for (const char* name : {"receive", "documents"}) {
            for (const auto& entry : std::filesystem::directory_iterator(root / name))
                std::filesystem::remove_all(entry.path());
        }
    }
    std::filesystem::path root;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > UINT32_MAX)
        return 0;
    static Folders folders;
    BaseAutoreleasePool pool;
    const int mode = data[0] & 3;
    const bool sized = data[0] & 4;

    BaseRef<IOAbstract> stream = sized ? BaseRef<IOAbstract>::adopt(new BaseBuffer(data + 1, uint32_t(size - 1)))
                                       : BaseRef<IOAbstract>::adopt(new UnsizedStream(data + 1, size - 1));
    if (mode == 0) {
        // Values only: anything read must write and read back.
        BaseObject* object = BaseSerializer::readObjectFromStream(stream);
        auto copy = adoptRef(new BaseBuffer());
        if (object && BaseSerializer::writeObjectToStream(object, copy) &&
            !BaseSerializer::readObjectFromStream(copy))
            __builtin_trap();
        return 0;
    }

    FolderDelegate delegate;
    delegate.folder = BaseString::stringWithCString((folders.root / "documents").c_str());
    auto serializer = adoptRef(new BaseSerializer(stream, mode == 1 ? nullptr : &delegate));
    serializer->setReceiveFolder(BaseString::stringWithCString((folders.root / "receive").c_str()));
    if (mode == 3)
        serializer->setPackageIndexMode(1);
    // Every object read takes at least two bytes, so this ends.
    for (size_t objects = 0; serializer->readObject(); ++objects) {
        if (objects > size / 2)
            __builtin_trap();
    }
    folders.checkAndClear();
    return 0;
}
