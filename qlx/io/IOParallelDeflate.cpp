#include "qlx/io/IOParallelDeflate.h"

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
// The start of a chunk, deflated both ways to choose how the chunk is coded.
constexpr uint32_t kTrialSize = 4 * 1024;

// One raw deflater per thread and coding, reset for each of its chunks.
class RawDeflater {
public:
    RawDeflater(int level, int strategy)
        : level_(level),
          ready_(deflateInit2(&stream_, level, Z_DEFLATED, kRawWindowBits, kMemoryLevel, strategy) == Z_OK)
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

// The calling thread's deflater for the level and coding (string matching,
// or literals only), kept between chunks.
RawDeflater& deflaterFor(int level, bool literalsOnly)
{
    thread_local std::unique_ptr<RawDeflater> deflaters[2];
    std::unique_ptr<RawDeflater>& deflater = deflaters[literalsOnly];
    if (!deflater || deflater->level() != level)
        deflater = std::make_unique<RawDeflater>(level, literalsOnly ? Z_HUFFMAN_ONLY : Z_DEFAULT_STRATEGY);
    return *deflater;
}

// Whether the data finds so few repeated strings that coding its bytes alone
// makes output no larger than matching does. Such data (already compressed,
// or noise over a small alphabet) costs the match search several times the
// time of the coding for nothing. Each chunk decides from its own start, so
// a file that mixes such parts with text still has its text matched. A level
// of 0 stores, and a sample that fails keeps the level's own way.
bool codeLiteralsOnly(const uint8_t* data, uint32_t count, int level)
{
    if (level == 0)
        return false;
    const uint32_t sample = std::min(count, kTrialSize);
    thread_local std::string matched;
    thread_local std::string literals;
    return deflaterFor(level, false).deflateChunk(data, sample, matched) &&
           deflaterFor(level, true).deflateChunk(data, sample, literals) && literals.size() <= matched.size();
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
        const bool ok = deflaterFor(level, codeLiteralsOnly(data + offset, length, level))
                                  .deflateChunk(data + offset, length, chunk.bytes);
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
