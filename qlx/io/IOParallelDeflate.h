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
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

class IOParallelDeflate {
public:
    // The uncompressed size of a chunk: large enough that the dictionary
    // each one starts without costs little, small enough that one file's
    // bytes spread over several threads.
    static constexpr uint32_t kChunkSize = 32 * 1024;

    // Whether data of this size gains from being cut: at least two chunks.
    static bool worthSplitting(uint32_t count) { return count >= 2 * kChunkSize; }

    // Deflates the data at the level as raw chunks, appended in order to
    // `chunks`, and folds the data into `check` (crc32 when `crc`, else
    // adler32). False, with `check` untouched, when zlib refuses the level or
    // fails on a chunk.
    [[nodiscard]] static bool compress(const uint8_t* data, uint32_t count, int level, bool crc,
                                       std::vector<std::string>& chunks, uLong& check);
};
