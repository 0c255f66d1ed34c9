// IOGzipFilter, deflate compression of what is written and inflation of what
// is read, over another stream.
//
// Writing produces a zlib stream, or a gzip stream when the gzip flag is set;
// reading recognises either wrapper by itself, and reads every member of a
// file made of several (such as two gzip files joined end to end). With block
// framing, the compressed bytes travel in blocks, each preceded by its length
// as a 16-bit big-endian integer: one block each time the output buffer
// fills, and one with whatever is pending at every flush and close. flush
// ends with a full flush, so the reader can inflate everything written so
// far; close finishes the compressed stream and then closes the wrapped one.
// A large write is compressed on several threads in independent chunks
// (IOParallelDeflate) that join the stream as ordinary deflate blocks, so the
// output stays one plain zlib or gzip stream. Reading inflates with ISA-L
// (Intel's storage acceleration library), several times zlib's speed. tell,
// seek and size are the wrapped stream's. One caller thread at a time.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>

#include "qlx/io/IOFilter.h"

struct inflate_state;

class IOGzipFilter : public IOFilter {
public:
    // gzip: the gzip wrapper for writing, else the zlib wrapper. level: the
    // deflate level (0-9, or -1 for zlib's default). Input and output sizes of
    // 10 or less become 10; with block framing the output size is at most
    // 65535, the largest length a block can announce.
    IOGzipFilter(IOAbstract* stream, bool gzip, bool blockFraming, int level, uint32_t inputSize,
                 uint32_t outputSize);
    ~IOGzipFilter() override;
    IOGzipFilter(const IOGzipFilter&) = delete;
    IOGzipFilter& operator=(const IOGzipFilter&) = delete;

    // Completes the request, or fails. Where the compressed data ends (the end
    // of a member, or with block framing a block length that cannot be read),
    // the read reports what it produced, true when that is anything; the next
    // read goes on with the member that follows, if any. Corrupt data fails,
    // and the reading side stays unusable.
    [[nodiscard]] bool read(void* destination, uint32_t& count) override;
    // Whether the last read failed at a clean end: the wrapped stream had
    // nothing more right after the end of a member, and every member's check
    // value (and with gzip, its length) matched. A cut, damaged or foreign
    // stream fails its last read just the same but is never complete, so a
    // caller reading to the end tells a whole stream from a broken one here.
    bool isComplete() const { return complete_; }
    // From now on a read ends as soon as it produced something and every
    // compressed byte taken from the wrapped stream is inflated, instead of
    // waiting there for more: for a reader that reads ahead of its consumer,
    // where what follows may only come once the consumer has answered.
    void setReadsWhatIsReady(bool ready) { readsWhatIsReady_ = ready; }
    [[nodiscard]] bool write(const void* source, uint32_t count) override;
    // A full flush: a second one with nothing written in between answers false
    // (zlib reports that no progress is possible).
    [[nodiscard]] bool flush() override;
    // Finishes the compressed stream and closes the wrapped one, even when
    // finishing failed; true when both succeeded.
    [[nodiscard]] bool close() override;

private:
    // Owns one zlib stream; ends it when its initialisation succeeded.
    class ZlibStream {
    public:
        ZlibStream() = default;
        ~ZlibStream();
        ZlibStream(const ZlibStream&) = delete;
        ZlibStream& operator=(const ZlibStream&) = delete;

        // Keeps the end function when the initialisation's result is Z_OK.
        void adopt(int initResult, int (*end)(z_streamp));
        bool ready() const { return end_ != nullptr; }

        z_stream stream{};

    private:
        int (*end_)(z_streamp) = nullptr;
    };

    enum class Refill { filled, noMoreBlocks, failed };

    // Starts the inflater on a member whose first byte is next: gzip's
    // magic byte chooses its wrapper, anything else zlib's.
    void beginMember();
    // Gives the inflater the next compressed bytes (with framing, from the
    // current block, reading the next block length when it is used up).
    Refill refillInput();
    // Writes the first length bytes of the output buffer (with framing,
    // preceded by their length) and empties it.
    [[nodiscard]] bool emitOutput(uint32_t length);
    // Deflates with the flush mode until zlib has room to spare, writing out
    // every full output buffer; what is pending stays in the buffer.
    [[nodiscard]] bool drain(int mode);
    // Writes out the output buffer when it is full.
    [[nodiscard]] bool roomForOutput();
    // Puts compressed bytes made outside the deflater after its output,
    // writing out every full output buffer.
    [[nodiscard]] bool appendOutput(const uint8_t* bytes, size_t length);
    // The wrapper's end: the check value (and with gzip, the length).
    [[nodiscard]] bool appendTrailer();
    // Compresses a large write in parallel chunks after a full flush.
    [[nodiscard]] bool writeChunked(const uint8_t* source, uint32_t count);
    void addToCheck(const void* source, uint32_t count);

    std::unique_ptr<inflate_state> inflater_;
    ZlibStream deflater_;
    uint32_t inputSize_;
    uint32_t outputSize_;
    std::unique_ptr<uint8_t[]> inputBuffer_;
    std::unique_ptr<uint8_t[]> outputBuffer_;
    uint16_t blockLeft_ = 0;
    bool blockFraming_;
    // The inflater reached the end of a member and has been given nothing
    // since; bytes that follow must begin another member.
    bool memberEnded_ = false;
    // The inflater knows the wrapper of the member it reads.
    bool memberBegun_ = false;
    // The first bytes of the member's header, checked once all have passed.
    uint8_t headerStart_[4] = {};
    uint32_t headerNeeded_ = 0;
    uint32_t headerSeen_ = 0;
    bool complete_ = false;
    // The inflater met corrupt data: every read fails from then on.
    bool damaged_ = false;
    bool readsWhatIsReady_ = false;
    bool gzip_;
    int level_;
    // The wrapper's check value (adler32, or crc32 with gzip) and length of
    // everything written.
    uLong check_;
    uint64_t totalIn_ = 0;
    // The deflater took bytes since its last full flush.
    bool deflaterHasInput_ = false;
    // Chunks were written since the last flush.
    bool chunkedSinceFlush_ = false;
    bool trailerWritten_ = false;
};
