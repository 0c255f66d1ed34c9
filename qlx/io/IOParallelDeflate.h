// IOParallelDeflate, raw deflate of a large piece of data in independent
// chunks compressed on several threads.
//
// Each chunk is deflated from an empty dictionary and ends with a full flush,
// which closes its last block on a byte boundary without marking it final.
// The chunks joined in order are therefore a plain run of deflate blocks: an
// inflater reads them as the continuation of a stream that was itself fully
// flushed just before them, and as nothing but an ordinary stream. Only the
// check value of the wrapper (adler32 or crc32) has to follow the data; the
// chunks' values are combined in order onto the caller's.
//
// At level 1, the level fast writers ask for, the chunks are coded by ISA-L
// (Intel's storage acceleration library): several times zlib's speed on
// every kind of data, text or noise, for output about the size of zlib's at
// that level. Any other level is zlib's own.
//
// The helpers are a pool of threads kept for the life of the process, each
// with its deflater, shared by every caller: a large write costs no thread
// start and no deflater set-up, and wakes only as many helpers as it has
// chunks beyond the one its caller starts on. The caller takes chunks too,
// and hands each one on in order as soon as it is done, so the output flows
// while the helpers still compress what follows.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>

class IOParallelDeflate {
public:
    // The uncompressed size of a chunk: large enough that the dictionary
    // each one starts without costs little, small enough that one file's
    // bytes spread over several threads.
    static constexpr uint32_t kChunkSize = 32 * 1024;

    // Takes the next compressed chunk, on the caller's thread; false stops
    // the compression.
    using ChunkSink = std::function<bool(const std::string& chunk)>;

    // The smallest write compressed in chunks of its own. From here the
    // choice of coding that each chunk makes pays for the full flush before
    // it, and two chunks or more are also spread over several threads.
    static constexpr uint32_t kSmallestWrite = 16 * 1024;

    static bool worthChunking(uint32_t count) { return count >= kSmallestWrite; }

    // Deflates the data at the level as raw chunks, handed in order to the
    // sink, and folds the data into `check` (crc32 when `crc`, else adler32).
    // False, with `check` untouched, when zlib refuses the level, fails on a
    // chunk or the sink refuses one (the chunks after it are not handed on).
    // The data is not used any more once it returns.
    [[nodiscard]] static bool compress(const uint8_t* data, uint32_t count, int level, bool crc,
                                       const ChunkSink& sink, uLong& check);
};
