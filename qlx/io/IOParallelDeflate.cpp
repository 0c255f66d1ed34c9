#include "qlx/io/IOParallelDeflate.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

namespace {

// Beyond this the threads mostly wait on memory, and the machine is shared.
constexpr unsigned kMostThreads = 8;
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;

struct Chunk {
    std::string bytes;
    uLong check = 0;
    bool ok = false;
};

// One raw deflater per thread, reset for each of its chunks.
class RawDeflater {
public:
    explicit RawDeflater(int level)
        : ready_(deflateInit2(&stream_, level, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) ==
                 Z_OK)
    {
    }
    ~RawDeflater()
    {
        if (ready_)
            deflateEnd(&stream_);
    }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    bool deflateChunk(const uint8_t* data, uint32_t count, std::string& out)
    {
        if (!ready_ || deflateReset(&stream_) != Z_OK)
            return false;
        // The bound covers a finished stream; a flush marker adds a few bytes.
        out.resize(deflateBound(&stream_, count) + 16);
        // zlib only reads through next_in; the field is just not declared const.
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = count;
        size_t used = 0;
        for (;;) {
            stream_.next_out = reinterpret_cast<Bytef*>(out.data()) + used;
            stream_.avail_out = static_cast<uInt>(out.size() - used);
            if (deflate(&stream_, Z_FULL_FLUSH) != Z_OK)
                return false;
            used = out.size() - stream_.avail_out;
            if (stream_.avail_out != 0)
                break;
            out.resize(used + IOParallelDeflate::kChunkSize);
        }
        out.erase(used);
        return true;
    }

private:
    z_stream stream_ {};
    bool ready_;
};

void compressChunks(const uint8_t* data, uint32_t count, int level, bool crc, std::vector<Chunk>& chunks,
                    std::atomic<size_t>& next)
{
    RawDeflater deflater(level);
    for (size_t index = next++; index < chunks.size(); index = next++) {
        const size_t offset = index * IOParallelDeflate::kChunkSize;
        const auto length = static_cast<uint32_t>(std::min<size_t>(IOParallelDeflate::kChunkSize, count - offset));
        Chunk& chunk = chunks[index];
        chunk.check = crc ? crc32(0, data + offset, length) : adler32(1, data + offset, length);
        chunk.ok = deflater.deflateChunk(data + offset, length, chunk.bytes);
    }
}

}  // namespace

bool IOParallelDeflate::compress(const uint8_t* data, uint32_t count, int level, bool crc,
                                 std::vector<std::string>& chunks, uLong& check)
{
    if (count == 0)
        return true;
    std::vector<Chunk> pieces((size_t(count) + kChunkSize - 1) / kChunkSize);
    std::atomic<size_t> next {0};
    const unsigned helpers =
        std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), kMostThreads, pieces.size()}) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(compressChunks, data, count, level, crc, std::ref(pieces), std::ref(next));
        } catch (const std::system_error&) {
            break;  // fewer helpers: this thread takes what they would have
        }
    }
    compressChunks(data, count, level, crc, pieces, next);
    for (std::thread& thread : threads)
        thread.join();

    uLong combined = check;
    for (size_t index = 0; index < pieces.size(); ++index) {
        if (!pieces[index].ok)
            return false;
        const auto length = static_cast<z_off_t>(std::min<size_t>(kChunkSize, count - index * kChunkSize));
        combined = crc ? crc32_combine(combined, pieces[index].check, length)
                       : adler32_combine(combined, pieces[index].check, length);
    }
    for (Chunk& piece : pieces)
        chunks.push_back(std::move(piece.bytes));
    check = combined;
    return true;
}
