#include "qlx/io/IOGzipFilter.h"

#include <algorithm>

namespace {

// Below this zlib may need repeated calls to complete a full flush.
constexpr uint32_t minimumBufferSize = 10;
// A block announces its length in 16 bits.
constexpr uint32_t maximumBlockLength = 65535;
// A 32 KiB window, with automatic detection of a zlib or gzip header.
constexpr int inflateWindowBits = 15 + 32;
constexpr int zlibWindowBits = 15;
constexpr int gzipWindowBits = 15 + 16;
constexpr int memoryLevel = 8;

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
      blockFraming_(blockFraming)
{
    // A stream whose initialisation failed answers every call with an error,
    // so reads and writes then fail cleanly.
    inflater_.adopt(inflateInit2(&inflater_.stream, inflateWindowBits), inflateEnd);
    deflater_.adopt(deflateInit2(&deflater_.stream, level, Z_DEFLATED, gzip ? gzipWindowBits : zlibWindowBits,
                                 memoryLevel, Z_DEFAULT_STRATEGY),
                    deflateEnd);
    deflater_.stream.next_out = outputBuffer_.get();
    deflater_.stream.avail_out = outputSize_;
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
    z_stream& z = deflater_.stream;
    // zlib only reads through next_in; the field is just not declared const.
    z.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(source));
    z.avail_in = count;
    bool ok = true;
    while (ok && z.avail_in)
        ok = deflate(&z, Z_NO_FLUSH) == Z_OK && (z.avail_out != 0 || emitOutput(outputSize_));
    // The caller's bytes may go away: what a failed write left is dropped.
    z.next_in = nullptr;
    z.avail_in = 0;
    return ok;
}

bool IOGzipFilter::flush()
{
    return finishBlock(Z_FULL_FLUSH);
}

bool IOGzipFilter::close()
{
    bool finished = finishBlock(Z_FINISH);
    bool closed = stream_->close();
    return finished && closed;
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

bool IOGzipFilter::finishBlock(int mode)
{
    z_stream& z = deflater_.stream;
    for (;;) {
        if (deflate(&z, mode) < 0)
            return false;
        if (z.avail_out != 0)
            return emitOutput(outputSize_ - z.avail_out) && stream_->flush();
        if (!emitOutput(outputSize_))
            return false;
    }
}
