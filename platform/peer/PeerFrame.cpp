#include "platform/peer/PeerFrame.h"

#include <algorithm>

namespace {

constexpr std::size_t kHeaderLength = 4;

void appendField(std::vector<uint8_t>& body, const std::string& field)
{
    body.insert(body.end(), field.begin(), field.end());
    body.push_back('\n');
}

}  // namespace

std::vector<uint8_t> PeerFrame::encode() const
{
    const auto length = static_cast<uint32_t>(body.size() + 1);
    std::vector<uint8_t> bytes(kHeaderLength + length);
    for (std::size_t i = 0; i < kHeaderLength; ++i)
        bytes[i] = static_cast<uint8_t>(length >> (8 * (kHeaderLength - 1 - i)));
    bytes[kHeaderLength] = kind;
    std::copy(body.begin(), body.end(), bytes.begin() + kHeaderLength + 1);
    return bytes;
}

PeerFrame PeerFrame::makeHello(const Hello& hello)
{
    PeerFrame frame {PeerFrame::hello, {}};
    for (const std::string* field : {&hello.sessionID, &hello.peerID, &hello.displayName})
        appendField(frame.body, *field);
    return frame;
}

std::optional<PeerFrame::Hello> PeerFrame::readHello() const
{
    if (kind != PeerFrame::hello)
        return std::nullopt;
    std::string fields[3];
    auto position = body.begin();
    for (std::string& field : fields) {
        auto end = std::find(position, body.end(), '\n');
        if (end == body.end())
            return std::nullopt;
        field.assign(position, end);
        position = end + 1;
    }
    if (position != body.end() || fields[1].empty())
        return std::nullopt;
    return Hello {fields[0], fields[1], fields[2]};
}

void PeerFrameReader::append(const uint8_t* bytes, std::size_t count)
{
    if (failed_)
        return;
    // Drop what was handed out before growing.
    if (start_ > 0) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    pending_.insert(pending_.end(), bytes, bytes + count);
}

std::optional<PeerFrame> PeerFrameReader::next()
{
    if (failed_ || pending_.size() - start_ < kHeaderLength)
        return std::nullopt;
    const uint8_t* header = pending_.data() + start_;
    const uint32_t length = (uint32_t(header[0]) << 24) | (uint32_t(header[1]) << 16) | (uint32_t(header[2]) << 8) |
                            uint32_t(header[3]);
    if (length == 0 || length > PeerFrame::kMaxBodyLength + 1) {
        failed_ = true;
        return std::nullopt;
    }
    if (pending_.size() - start_ - kHeaderLength < length) {
        return std::nullopt;
    }
    const uint8_t kind = header[kHeaderLength];
    if (kind < PeerFrame::hello || kind > PeerFrame::data) {
        failed_ = true;
        return std::nullopt;
    }
    const auto bodyStart = pending_.begin() + static_cast<std::ptrdiff_t>(start_ + kHeaderLength + 1);
    PeerFrame frame {static_cast<PeerFrame::Kind>(kind), std::vector<uint8_t>(bodyStart, bodyStart + (length - 1))};
    start_ += kHeaderLength + length;
    return frame;
}
