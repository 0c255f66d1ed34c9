#include "qlx/io/IOGzipFilter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "qlx/io/IOParallelDeflate.h"

namespace {

// Below this zlib may need repeated calls to complete a full flush.
constexpr uint32_t minimumBufferSize = 10;
// A block announces its length in 16 bits.
constexpr uint32_t maximumBlockLength = 65535;
// A 32 KiB window, with automatic detection of a zlib or gzip header.
constexpr int inflateWindowBits = 15 + 32;
// The deflater writes raw blocks; the filter writes the wrapper itself, so
// that blocks compressed elsewhere can join the stream (IOParallelDeflate).
constexpr int rawWindowBits = -15;
constexpr int memoryLevel = 8;
constexpr uint32_t gzipHeaderLength = 10;

// The two bytes of a zlib header for a 32 KiB window: the level hint as zlib
// itself gives it, and the check bits.
void zlibHeader(int level, uint8_t* header)
{
    const unsigned hint = level == Z_DEFAULT_COMPRESSION ? 2 : level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const unsigned word = 0x78u << 8 | hint << 6;
    const unsigned withCheck = word + 31 - word % 31;
    header[0] = static_cast<uint8_t>(withCheck >> 8);
    header[1] = static_cast<uint8_t>(withCheck);
}

// A gzip member header without name or time, made on Unix.
void gzipHeader(int level, uint8_t* header)
{
    const uint8_t fixed[gzipHeaderLength] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
    std::copy(fixed, fixed + gzipHeaderLength, header);
    header[8] = level == 9 ? 2 : (level >= 0 && level < 2) ? 4 : 0;
}

void putBigEndian(uint32_t value, uint8_t* at)
{
    for (int i = 3; i >= 0; --i, value >>= 8)
        at[i] = static_cast<uint8_t>(value);
}

void putLittleEndian(uint32_t value, uint8_t* at)
{
    for (int i = 0; i < 4; ++i, value >>= 8)
        at[i] = static_cast<uint8_t>(value);
}

}  // namespace

IOGzipFilter::ZlibStream::~ZlibStream()
{
    if (end_)
        end_(&stream);
}

void IOGzipFilter::ZlibStream::adopt(int initResult, int (*end)(z_streamp))
{
    if (initResult == Z_OK)
        end_ = end;
}

IOGzipFilter::IOGzipFilter(IOAbstract* stream, bool gzip, bool blockFraming, int level, uint32_t inputSize,
                           uint32_t outputSize)
    : IOFilter(stream),
      inputSize_(std::max(inputSize, minimumBufferSize)),
      outputSize_(blockFraming ? std::clamp(outputSize, minimumBufferSize, maximumBlockLength)
                               : std::max(outputSize, minimumBufferSize)),
      inputBuffer_(std::make_unique<uint8_t[]>(inputSize_)),
      outputBuffer_(std::make_unique<uint8_t[]>(outputSize_)),
      blockFraming_(blockFraming),
      gzip_(gzip),
      level_(level),
      check_(gzip ? crc32(0, Z_NULL, 0) : adler32(0, Z_NULL, 0))
{
    // A stream whose initialisation failed answers every call with an error,
    // so reads and writes then fail cleanly.
    inflater_.adopt(inflateInit2(&inflater_.stream, inflateWindowBits), inflateEnd);
    deflater_.adopt(deflateInit2(&deflater_.stream, level, Z_DEFLATED, rawWindowBits, memoryLevel, Z_DEFAULT_STRATEGY),
                    deflateEnd);
    // The header leaves with the first output; a buffer it fills is written
    // out before the deflater gets room.
    const uint32_t headerLength = gzip ? gzipHeaderLength : 2;
    if (gzip)
        gzipHeader(level, outputBuffer_.get());
    else
        zlibHeader(level, outputBuffer_.get());
    deflater_.stream.next_out = outputBuffer_.get() + headerLength;
    deflater_.stream.avail_out = outputSize_ - headerLength;
}

// ---- reading ----------------------------------------------------------------------

bool IOGzipFilter::read(void* destination, uint32_t& count)
{
    if (count == 0)
        return true;
    z_stream& z = inflater_.stream;
    z.next_out = static_cast<Bytef*>(destination);
    z.avail_out = count;
    complete_ = false;
    bool ok = true;
    while (z.avail_out) {
        if (z.avail_in == 0) {
            // inflate stops with room left only when it used up its input, so
            // everything that input holds has been delivered.
            if (readsWhatIsReady_ && z.avail_out != count)
                break;
            Refill refill = refillInput();
            if (refill != Refill::filled) {
                // The wrapped stream ended: cleanly only right after a member.
                complete_ = memberEnded_;
                ok = refill == Refill::noMoreBlocks;
                break;
            }
        }
        if (memberEnded_) {
            // Bytes after the end of a member: the next member, or damage
            // that the inflater reports as such.
            inflateReset(&z);
            memberEnded_ = false;
        }
        int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            memberEnded_ = true;
            // A member that produced nothing (an empty file's) ends no read.
            if (z.avail_out != count)
                break;
            continue;
        }
        // Anything else, a dictionary request included, can make no progress
        // on this stream: looping on it would never end.
        if (result != Z_OK) {
            ok = false;
            break;
        }
    }
    count -= z.avail_out;
    z.next_out = nullptr;
    z.avail_out = 0;
    return ok && count != 0;
}

IOGzipFilter::Refill IOGzipFilter::refillInput()
{
    uint32_t limit = inputSize_;
    if (blockFraming_) {
        // A block of length 0 carries nothing: go on to the next one.
        while (blockLeft_ == 0) {
            if (!stream_->readFormat(0, "2", &blockLeft_))
                return Refill::noMoreBlocks;
        }
        limit = std::min<uint32_t>(limit, blockLeft_);
    }
    uint32_t got = readWrapped(inputBuffer_.get(), limit);
    if (got == 0)
        return Refill::failed;
    if (blockFraming_)
        blockLeft_ = static_cast<uint16_t>(blockLeft_ - got);
    inflater_.stream.next_in = inputBuffer_.get();
    inflater_.stream.avail_in = got;
    return Refill::filled;
}

// ---- writing ----------------------------------------------------------------------

bool IOGzipFilter::write(const void* source, uint32_t count)
{
    // A deflater that never started writes nothing, not even the header.
    if (!deflater_.ready())
        return false;
    if (IOParallelDeflate::worthChunking(count))
        return writeChunked(static_cast<const uint8_t*>(source), count);
    z_stream& z = deflater_.stream;
    // zlib only reads through next_in; the field is just not declared const.
    z.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(source));
    z.avail_in = count;
    bool ok = true;
    while (ok && z.avail_in)
        ok = roomForOutput() && deflate(&z, Z_NO_FLUSH) == Z_OK;
    // The caller's bytes may go away: what a failed write left is dropped.
    z.next_in = nullptr;
    z.avail_in = 0;
    if (ok && count) {
        addToCheck(source, count);
        deflaterHasInput_ = true;
    }
    return ok;
}

bool IOGzipFilter::writeChunked(const uint8_t* source, uint32_t count)
{
    // The chunks start from an empty dictionary: so must the reader's view of
    // what comes after them, hence a full flush of the deflater first.
    if (deflaterHasInput_ && !drain(Z_FULL_FLUSH))
        return false;
    deflaterHasInput_ = false;
    // Each chunk goes out as soon as it is done, while the rest compress.
    const auto append = [this](const std::string& chunk) {
        return appendOutput(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    };
    if (!IOParallelDeflate::compress(source, count, level_, gzip_, append, check_))
        return false;
    totalIn_ += count;
    chunkedSinceFlush_ = true;
    return true;
}

void IOGzipFilter::addToCheck(const void* source, uint32_t count)
{
    const auto* bytes = static_cast<const Bytef*>(source);
    check_ = gzip_ ? crc32(check_, bytes, count) : adler32(check_, bytes, count);
    totalIn_ += count;
}

bool IOGzipFilter::flush()
{
    // Chunks end on a full flush of their own: with nothing deflated after
    // them there is nothing to flush, only output to send.
    const bool onlyChunks = chunkedSinceFlush_ && !deflaterHasInput_;
    chunkedSinceFlush_ = false;
    if (onlyChunks)
        return emitOutput(outputSize_ - deflater_.stream.avail_out) && stream_->flush();
    deflaterHasInput_ = false;
    return drain(Z_FULL_FLUSH) && emitOutput(outputSize_ - deflater_.stream.avail_out) && stream_->flush();
}

bool IOGzipFilter::close()
{
    // A second close finds the stream finished: one trailer only.
    bool finished = drain(Z_FINISH) && (trailerWritten_ || appendTrailer()) &&
                    emitOutput(outputSize_ - deflater_.stream.avail_out) && stream_->flush();
    bool closed = stream_->close();
    return finished && closed;
}

bool IOGzipFilter::appendTrailer()
{
    trailerWritten_ = true;
    uint8_t trailer[8];
    if (!gzip_) {
        putBigEndian(static_cast<uint32_t>(check_), trailer);
        return appendOutput(trailer, 4);
    }
    putLittleEndian(static_cast<uint32_t>(check_), trailer);
    putLittleEndian(static_cast<uint32_t>(totalIn_), trailer + 4);
    return appendOutput(trailer, 8);
}

bool IOGzipFilter::appendOutput(const uint8_t* bytes, size_t length)
{
    z_stream& z = deflater_.stream;
    while (length) {
        const auto n = static_cast<uint32_t>(std::min<size_t>(length, z.avail_out));
        std::copy(bytes, bytes + n, z.next_out);
        z.next_out += n;
        z.avail_out -= n;
        bytes += n;
        length -= n;
        if (z.avail_out == 0 && !emitOutput(outputSize_))
            return false;
    }
    return true;
}

bool IOGzipFilter::emitOutput(uint32_t length)
{
    if (blockFraming_ && !stream_->writeFormat(0, "2", static_cast<int>(length)))
        return false;
    if (!stream_->write(outputBuffer_.get(), length))
        return false;
    deflater_.stream.next_out = outputBuffer_.get();
    deflater_.stream.avail_out = outputSize_;
    return true;
}

bool IOGzipFilter::drain(int mode)
{
    z_stream& z = deflater_.stream;
    if (!deflater_.ready())
        return false;
    for (;;) {
        if (!roomForOutput() || deflate(&z, mode) < 0)
            return false;
        if (z.avail_out != 0)
            return true;
    }
}

bool IOGzipFilter::roomForOutput()
{
    return deflater_.stream.avail_out != 0 || emitOutput(outputSize_);
}
