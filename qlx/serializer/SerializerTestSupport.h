// Helpers shared by the tests of qlx/serializer and qlx/package (header only,
// not part of the library): bytes written as hex, one-call writing and
// reading, and a delegate that records what the serializer tells it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOTestSupport.h"
#include "qlx/serializer/BaseSerializer.h"
#include "qlx/serializer/BaseSerializerDelegate.h"
#include "qlx/testing/BaseStringText.h"
#include "qlx/thread/ThreadTestSupport.h"

// "15 00 0A" -> the three bytes (case-insensitive, blanks ignored).
inline std::string fromHex(const std::string& hex)
{
    std::string bytes;
    int high = -1;
    for (char c : hex) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes += static_cast<char>(high << 4 | digit);
            high = -1;
        }
    }
    return bytes;
}

// Upper-case hex, one blank between bytes.
inline std::string toHex(const std::string& bytes)
{
    std::string hex = hexBytes(bytes);
    for (char& c : hex)
        c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    return hex;
}

inline BaseBuffer* bufferWith(const std::string& bytes)
{
    return new (0) BaseBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// What writeObject wrote for the object; "<refused>" when it answered false.
inline std::string encoded(BaseObject* object, BaseSerializerDelegate* delegate = nullptr)
{
    auto* buffer = new (0) BaseBuffer();
    BaseRef<BaseSerializer> serializer = adoptRef(new BaseSerializer(buffer, delegate));
    return serializer->writeObject(object) ? textOf(buffer) : "<refused>";
}

// The first object read from the bytes (normal mode), owned by the pool.
inline BaseObject* decoded(const std::string& bytes, BaseSerializerDelegate* delegate = nullptr)
{
    BaseRef<BaseSerializer> serializer = adoptRef(new BaseSerializer(bufferWith(bytes), delegate));
    return serializer->readObject();
}

// Records every call; folderForIncomingFile answers `folder` (the empty
// string when unset) after keeping the attributes it was given.
class RecordingDelegate : public BaseSerializerDelegate {
public:
    ~RecordingDelegate() override
    {
        for (BaseDictionary* attributes : incoming)
            BaseObject::release(attributes);
        for (BaseObject* object : objects)
            BaseObject::release(object);
    }

    void serializerDidReadObject(BaseObject* object) override
    {
        std::lock_guard<std::mutex> guard(lock);
        objects.push_back(BaseObject::retain(object));
        arrived.notify_all();
    }
    BaseString* folderForIncomingFile(BaseDictionary* attributes) override
    {
        incoming.push_back(BaseObject::retain(attributes));
        return answer ? answer.get() : BaseSerializerDelegate::folderForIncomingFile(attributes);
    }
    void serializerProgress(int64_t files, int64_t filesAgain, int64_t bytes) override
    {
        progress.emplace_back(files, filesAgain, bytes);
    }
    std::size_t objectCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return objects.size();
    }
    // True once `count` objects arrived; false when the test bound passed first.
    bool waitForObjects(std::size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        return arrived.wait_for(guard, kTestWaitBound, [&] { return objects.size() >= count; });
    }

    BaseRef<BaseString> answer;
    std::vector<BaseDictionary*> incoming;
    std::vector<BaseObject*> objects;
    std::vector<std::tuple<int64_t, int64_t, int64_t>> progress;
    std::mutex lock;
    std::condition_variable arrived;
};
