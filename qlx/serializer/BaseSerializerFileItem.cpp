// The file items of the binary object format: a file's attributes and bytes
// written, received into a staged file, or skipped in package-index mode.
#include <algorithm>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/serializer/BaseSerializer.h"
#include "qlx/serializer/BaseSerializerDelegate.h"

namespace {

// Whole files of usual size in one write, so the compressor can spread
// them over several threads; the buffer lives only while the file is sent.
constexpr uint32_t kWritePiece = 1 << 20;
// Large enough that writing the file costs few system calls.
constexpr uint32_t kReceivePiece = 64 * 1024;

// Closes a file the writer opened, however the writing ends.
class OpenedForReading {
public:
    explicit OpenedForReading(BaseFile* file) : file_(file), opened_(!file->isOpen()) {}
    ~OpenedForReading()
    {
        if (opened_)
            (void)file_->closeFile();
    }
    OpenedForReading(const OpenedForReading&) = delete;
    OpenedForReading& operator=(const OpenedForReading&) = delete;

private:
    BaseFile* file_;
    bool opened_;
};

}  // namespace

void BaseSerializer::writeFile(BaseFile* file)
{
    BaseDictionary* attributes = file->attributes();
    OpenedForReading opened(file);
    if (!file->open(true)) {
        encodeObject(new (0) BaseDictionary());
        addProgress(1, 0);
        return;
    }
    const int64_t size = attributes->longLongForKey(&kFileAttributeSize, 0);
    const int64_t offset = attributes->longLongForKey(&kFileAttributeTransferred, 0);
    if (offset < 0 || offset > size)
        fail();
    encodeObject(attributes);
    if (!file->seek(offset))
        fail();
    addProgress(0, offset);
    std::vector<char> block(static_cast<size_t>(std::min<int64_t>(size - offset, kWritePiece)));
    // Exactly the announced bytes: the reader takes "fa_size" - "fa_to" of
    // them, so a file that changed meanwhile must not shift the next item.
    for (int64_t left = size - offset; left > 0;) {
        BaseAutoreleasePool pool;
        uint32_t count = static_cast<uint32_t>(std::min<int64_t>(left, kWritePiece));
        if (!file->read(block.data(), count))
            fail();
        writeBytes(block.data(), count);
        left -= count;
        addProgress(0, count);
    }
    addProgress(1, 0);
}

BaseObject* BaseSerializer::readFile()
{
    // Loading bytes as a value never writes a file.
    if (valuesOnly_)
        fail();
    BaseObject* attributes = autorelease(decodeRequiredItem());
    if (!hasClassName(attributes, "BaseDictionary"))
        fail();
    BaseObject* size = static_cast<BaseDictionary*>(attributes)->objectForKey(&kFileAttributeSize);
    if (!size) {
        // What a sender writes for a file it could not open: counted like any
        // other file item, so both ends agree on the totals.
        auto* file = new (0) BaseFile(new (0) BaseString(), BaseFileModeAny);
        addProgress(1, 0);
        return file;
    }
    const int64_t length = longLongFromObject(size, -1);
    if (length < 0)
        fail();
    if (packageIndexMode_ == 1)
        return skipPackagedFile(static_cast<BaseDictionary*>(attributes), length);
    return receiveFile(static_cast<BaseDictionary*>(attributes), length);
}

BaseObject* BaseSerializer::receiveFile(BaseDictionary* attributes, int64_t size)
{
    const int64_t transferred = attributes->longLongForKey(&kFileAttributeTransferred, 0);
    const bool resumable = intFromObject(attributes->objectForKey(&kFileAttributeResumable), 0) != 0;
    uint64_t left;
    if (transferred < 0 || transferred > size ||
        (bytesLeft(left) && static_cast<uint64_t>(size - transferred) > left))
        fail();

    // The delegate may rewrite the context to one relative to the folder it
    // answers; a context it leaves empty places the file in that folder.
    BaseString* folder = delegate_ ? delegate_->folderForIncomingFile(attributes) : nullptr;
    BaseObject* name = attributes->objectForKey(&kFileAttributeName);
    BaseObject* contextObject = attributes->objectForKey(&kFileAttributeContext);
    if (!hasClassName(name, "BaseString") || (contextObject && !hasClassName(contextObject, "BaseString")))
        fail();
    auto* context = static_cast<BaseString*>(contextObject);
    const bool intoContext = folder && !folder->isEmpty() && context;
    if (context && context->isEmpty())
        context = nullptr;
    // Name and context stay inside the receiving folder, even where the
    // context is not used.
    BaseString* target =
        BaseFile::receivedFilePath(intoContext ? folder : receiveFolder_, context, static_cast<BaseString*>(name));
    if (!target)
        fail();
    if (intoContext) {
        if (!BaseFile::createDirectoryAtPath(target->stringByDeletingLastPathComponent(), true))
            fail();
    } else {
        target = BaseFile::receivedFilePath(receiveFolder_, nullptr, static_cast<BaseString*>(name));
    }

    // A transfer resumes only over bytes already received: anything else
    // would leave a gap (or, past the offset, a stale tail) in the file.
    if (transferred > 0) {
        BaseFile* partial = resumable ? BaseFile::existingPartialFile(target) : nullptr;
        if (!partial || partial->size() < transferred)
            fail();
    }
    auto* file = new (0) BaseFile(target, BaseFileModeAny);
    if (!file->beginStagedWrite(resumable) || file->size() < transferred || !file->truncate(transferred) ||
        !file->seek(transferred))
        fail();
    addProgress(0, transferred);
    std::vector<char> block(static_cast<size_t>(std::min<int64_t>(size - transferred, kReceivePiece)));
    for (int64_t missing = size - transferred; missing > 0;) {
        BaseAutoreleasePool pool;
        const auto count = static_cast<uint32_t>(std::min<int64_t>(missing, kReceivePiece));
        readBytes(block.data(), count);
        if (!file->write(block.data(), count))
            fail();
        missing -= count;
        addProgress(0, count);
    }
    if (resumable) {
        // One file of its own: its ".partial" name admits one writer at a
        // time, and a large file's flush is a small part of its transfer.
        if (!file->closeFile())
            fail();
        (void)file->setDates(attributes);  // the content arrived whole; its dates are a nicety
    } else {
        receivedFiles_.add(file, attributes);
        // The reading goes on while a full batch reaches the disk.
        if (receivedFiles_.isFull() && !committer_.commitInBackground(receivedFiles_))
            fail();
    }
    addProgress(1, 0);
    return file;
}

BaseObject* BaseSerializer::skipPackagedFile(BaseDictionary* attributes, int64_t size)
{
    uint64_t left;
    if (bytesLeft(left) && static_cast<uint64_t>(size) > left)
        fail();
    for (int64_t missing = size; missing > 0;) {
        const auto count = static_cast<uint32_t>(std::min<int64_t>(missing, INT32_MAX));
        if (!stream_->skip(count))
            fail();
        missing -= count;
    }
    addProgress(0, size);
    if (!delegate_)
        return new (0) BaseString();
    if (hasClassName(stream_, "BaseFile")) {
        const int64_t offset = stream_->tell() - size - baseOffset_;
        attributes->setObjectForKey(new (0) BaseNumber(static_cast<long long>(offset)), &kFileAttributePackageOffset);
    }
    return delegate_->folderForIncomingFile(attributes);
}
