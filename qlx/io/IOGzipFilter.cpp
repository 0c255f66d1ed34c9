#include "qlx/io/IOGzipFilter.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qlx/io/IOParallelDeflate.h"

namespace {

// Below this zlib may need repeated calls to complete a full flush.
constexpr uint32_t minimumBufferSize = 10;
// A block announces its length in 16 bits.
constexpr uint32_t maximumBlockLength = 65535;
// The first byte of a gzip member.
constexpr uint8_t gzipMagic = 0x1f;

// Whether the start of a member is a header zlib itself would read: deflate
// with a window of at most 32 KiB and a true check, no preset dictionary
// (none is ever given); for gzip, deflate and no reserved flag. ISA-L takes
// some of these as it finds them, so they are checked here.
bool acceptedHeaderStart(const uint8_t* start, bool gzip)
{
    if (gzip)
        return start[1] == 0x8b && start[2] == Z_DEFLATED && (start[3] & 0xe0) == 0;
    const unsigned word = unsigned(start[0]) << 8 | start[1];
    return (start[0] & 0x0f) == Z_DEFLATED && (start[0] >> 4) <= 7 && word % 31 == 0 && (start[1] & 0x20) == 0;
}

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
    // A deflater whose initialisation failed answers every write with an
    // error, so writes then fail cleanly.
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

IOGzipFilter::~IOGzipFilter() = default;

bool IOGzipFilter::read(void* destination, uint32_t& count)
{
    if (count == 0)
        return true;
    // Made on the first read: a writer never needs its memory.
    if (!inflater_) {
        inflater_ = std::make_unique<inflate_state>();
        isal_inflate_init(inflater_.get());
    }
    // Damage stays: nothing after it can be trusted.
    if (damaged_) {
        count = 0;
        return false;
    }
    inflate_state& z = *inflater_;
    z.next_out = static_cast<uint8_t*>(destination);
    z.avail_out = count;
    complete_ = false;
    bool ok = true;
    while (z.avail_out) {
        // Bytes the inflater decoded but could not hand on yet come out
        // without new input.
        const bool holdsOutput = z.tmp_out_valid > z.tmp_out_processed;
        if (z.avail_in == 0 && !holdsOutput) {
            // The inflater stops with room left only when it used up its
            // input, so everything that input holds has been delivered.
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
        if (memberEnded_ || !memberBegun_) {
            // Bytes after the end of a member: the next member, or damage
            // that the inflater reports as such.
            beginMember();
            memberEnded_ = false;
        }
        const uint32_t inBefore = z.avail_in;
        const uint32_t outBefore = z.avail_out;
        const uint32_t headerTaken = std::min<uint32_t>(headerNeeded_ - headerSeen_, inBefore);
        std::copy(z.next_in, z.next_in + headerTaken, headerStart_ + headerSeen_);
        // Anything but success, a dictionary request included, can make no
        // progress on this stream; neither can a call that took and gave
        // nothing: looping on either would never end.
        if (isal_inflate(&z) != ISAL_DECOMP_OK) {
            damaged_ = true;
            break;
        }
        if (headerSeen_ < headerNeeded_) {
            headerSeen_ += std::min(headerTaken, inBefore - z.avail_in);
            if (headerSeen_ == headerNeeded_ && !acceptedHeaderStart(headerStart_, z.crc_flag == ISAL_GZIP)) {
                damaged_ = true;
                break;
            }
        }
        if (z.block_state == ISAL_BLOCK_FINISH) {
            memberEnded_ = true;
            // A member that produced nothing (an empty file's) ends no read.
            if (z.avail_out != count)
                break;
            continue;
        }
        if (z.avail_in == inBefore && z.avail_out == outBefore) {
            damaged_ = true;
            break;
        }
    }
    count -= z.avail_out;
    z.next_out = nullptr;
    z.avail_out = 0;
    return ok && !damaged_ && count != 0;
}

void IOGzipFilter::beginMember()
{
    inflate_state& z = *inflater_;
    uint8_t* const input = z.next_in;
    const uint32_t available = z.avail_in;
    isal_inflate_reset(&z);
    z.next_in = input;
    z.avail_in = available;
    z.crc_flag = available && input[0] == gzipMagic ? ISAL_GZIP : ISAL_ZLIB;
    headerNeeded_ = z.crc_flag == ISAL_GZIP ? sizeof headerStart_ : 2;
    headerSeen_ = 0;
    memberBegun_ = true;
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
    inflater_->next_in = inputBuffer_.get();
    inflater_->avail_in = got;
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
