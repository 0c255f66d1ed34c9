#include "qlx/io/IOParallelDeflate.h"

#include <isa-l/igzip_lib.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Beyond this the threads mostly wait on memory, and the machine is shared.
constexpr unsigned kMostThreads = 8;
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;
// The level ISA-L codes: zlib's fastest, which fast writers ask for.
constexpr int kFastLevel = 1;

// zlib's raw deflater for one level, reset for each of its chunks.
class RawDeflater {
public:
    explicit RawDeflater(int level)
        : level_(level),
          ready_(deflateInit2(&stream_, level, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK)
    {
    }
    ~RawDeflater()
    {
        if (ready_)
            deflateEnd(&stream_);
    }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    int level() const { return level_; }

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
    const int level_;
    z_stream stream_ {};
    bool ready_;
};

// ISA-L's one-shot deflate at its level 1, with the working memory that
// level is fastest with, kept between chunks.
class FastDeflater {
public:
    bool deflateChunk(const uint8_t* data, uint32_t count, std::string& out)
    {
        isal_zstream stream;
        isal_deflate_stateless_init(&stream);
        stream.level = kFastLevel;
        stream.level_buf = levelBuffer_.get();
        stream.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
        stream.flush = FULL_FLUSH;
        stream.end_of_stream = 0;
        stream.gzip_flag = IGZIP_DEFLATE;
        // Room for every byte stored, with the headers of its stored blocks
        // and the flush marker: one shot needs all its output at once.
        out.resize(size_t(count) + count / 1024 + 1024);
        // ISA-L only reads through next_in; the field is just not declared const.
        stream.next_in = const_cast<uint8_t*>(data);
        stream.avail_in = count;
        stream.next_out = reinterpret_cast<uint8_t*>(out.data());
        stream.avail_out = static_cast<uint32_t>(out.size());
        if (isal_deflate_stateless(&stream) != COMP_OK || stream.avail_in != 0)
            return false;
        out.erase(stream.total_out);
        return true;
    }

private:
    std::unique_ptr<uint8_t[]> levelBuffer_ {new uint8_t[ISAL_DEF_LVL1_DEFAULT]};
};

// Deflates one chunk on the calling thread, with its coder for the level.
bool deflateChunk(int level, const uint8_t* data, uint32_t count, std::string& out)
{
    if (level == kFastLevel) {
        thread_local FastDeflater fast;
        return fast.deflateChunk(data, count, out);
    }
    thread_local std::unique_ptr<RawDeflater> deflater;
    if (!deflater || deflater->level() != level)
        deflater = std::make_unique<RawDeflater>(level);
    return deflater->deflateChunk(data, count, out);
}

struct Chunk {
    std::string bytes;
    uLong check = 0;
    bool ok = false;
    bool done = false;  // under the job's lock
};

// One call's data and chunks. Chunks are claimed in index order through
// `next`, by the helpers and by the caller alike.
struct Job {
    Job(const uint8_t* data, uint32_t count, int level, bool crc)
        : data(data), count(count), level(level), crc(crc), chunks((size_t(count) + IOParallelDeflate::kChunkSize - 1) /
                                                                   IOParallelDeflate::kChunkSize)
    {
    }

    // Compresses the next unclaimed chunk; false when none is left.
    bool compressNext()
    {
        const size_t index = next++;
        if (index >= chunks.size())
            return false;
        const size_t offset = index * IOParallelDeflate::kChunkSize;
        const auto length = static_cast<uint32_t>(std::min<size_t>(IOParallelDeflate::kChunkSize, count - offset));
        Chunk& chunk = chunks[index];
        chunk.check = crc ? crc32(0, data + offset, length) : adler32(1, data + offset, length);
        const bool ok = deflateChunk(level, data + offset, length, chunk.bytes);
        {
            std::lock_guard<std::mutex> guard(lock);
            chunk.ok = ok;
            chunk.done = true;
        }
        finished.notify_all();
        return true;
    }

    // Claims what is left, so that nobody starts another chunk, and waits
    // for the chunks already claimed: the data may go once it returns.
    void stopAndSettle()
    {
        const size_t claimed = std::min(next.exchange(chunks.size()), chunks.size());
        std::unique_lock<std::mutex> guard(lock);
        finished.wait(guard, [&] {
            return std::all_of(chunks.begin(), chunks.begin() + long(claimed), [](const Chunk& c) { return c.done; });
        });
    }

    const uint8_t* const data;
    const uint32_t count;
    const int level;
    const bool crc;
    std::vector<Chunk> chunks;
    std::atomic<size_t> next {0};
    std::mutex lock;
    std::condition_variable finished;
};

// The helper threads of every caller, started on first use. Like the other
// singletons it is never destroyed: a writer on a thread that outlives
// static destruction still finds it.
class HelperPool {
public:
    static HelperPool& shared()
    {
        static HelperPool* pool = new HelperPool();
        return *pool;
    }

    HelperPool(const HelperPool&) = delete;
    HelperPool& operator=(const HelperPool&) = delete;

    // Wakes at most `helpers` of the waiting helpers: a job of few chunks
    // leaves the others asleep. Busy ones look at the jobs when they finish.
    void add(const std::shared_ptr<Job>& job, size_t helpers)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            jobs_.push_back(job);
        }
        for (size_t woken = 0; woken < helpers; ++woken)
            wake_.notify_one();
    }

    void remove(const std::shared_ptr<Job>& job)
    {
        std::lock_guard<std::mutex> guard(lock_);
        jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
    }

private:
    HelperPool()
    {
        // The lock is taken around fork, so that no helper holds it or the
        // jobs half-changed. The helpers do not come along into a child,
        // whose callers then compress alone: there the lock and the wake-up
        // start afresh (the parent's waiters would stall a broadcast), and
        // the parent's jobs are left behind, not destroyed.
        pthread_atfork([] { shared().lock_.lock(); }, [] { shared().lock_.unlock(); },
                       [] {
                           HelperPool& pool = shared();
                           new (&pool.lock_) std::mutex();
                           new (&pool.wake_) std::condition_variable();
                           new (&pool.jobs_) std::deque<std::shared_ptr<Job>>();
                       });
        const unsigned helpers = std::min(std::max(1u, std::thread::hardware_concurrency()), kMostThreads) - 1;
        for (unsigned i = 0; i < helpers; ++i) {
            try {
                std::thread(&HelperPool::run, this).detach();
            } catch (const std::system_error&) {
                break;  // fewer helpers: the callers take what they would have
            }
        }
    }

    void run()
    {
        // Named for themselves: they outlive the writer that started them,
        // whose name they would otherwise carry.
        (void)pthread_setname_np(pthread_self(), "IODeflateHelper");
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            wake_.wait(guard, [this] { return !jobs_.empty(); });
            std::shared_ptr<Job> job = jobs_.front();
            guard.unlock();
            while (job->compressNext()) {
            }
            guard.lock();
            // Every chunk of it is taken: the others' jobs come first now.
            if (!jobs_.empty() && jobs_.front() == job)
                jobs_.pop_front();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> jobs_;
};

}  // namespace

bool IOParallelDeflate::compress(const uint8_t* data, uint32_t count, int level, bool crc, const ChunkSink& sink,
                                 uLong& check)
{
    if (count == 0)
        return true;
    auto job = std::make_shared<Job>(data, count, level, crc);
    HelperPool& pool = HelperPool::shared();
    // The caller takes the first chunk itself.
    pool.add(job, std::min<size_t>(job->chunks.size() - 1, kMostThreads));
    uLong combined = check;
    bool ok = true;
    for (size_t index = 0; ok && index < job->chunks.size(); ++index) {
        Chunk& chunk = job->chunks[index];
        // Rather than wait, the caller compresses the next unclaimed chunk.
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(job->lock);
                if (chunk.done)
                    break;
                if (job->next.load() > index) {
                    job->finished.wait(guard, [&] { return chunk.done; });
                    break;
                }
            }
            (void)job->compressNext();
        }
        ok = chunk.ok && sink(chunk.bytes);
        if (!ok)
            break;
        const auto length = static_cast<z_off_t>(std::min<size_t>(kChunkSize, count - index * kChunkSize));
        combined = crc ? crc32_combine(combined, chunk.check, length) : adler32_combine(combined, chunk.check, length);
        // Handed on: its memory goes now rather than with the whole piece.
        std::string().swap(chunk.bytes);
    }
    job->stopAndSettle();
    pool.remove(job);
    if (ok)
        check = combined;
    return ok;
}
