#include "pelindor/sensors/SocketStreamSplitter.h"

SocketStreamSplitter::SocketStreamSplitter(uint8_t boundary, std::string terminator)
    : boundary_(static_cast<char>(boundary)), terminator_(std::move(terminator))
{
}

bool SocketStreamSplitter::endsWithTerminator() const
{
    return !terminator_.empty() && buffer_.size() >= terminator_.size() &&
           buffer_.compare(buffer_.size() - terminator_.size(), terminator_.size(), terminator_) == 0;
}

void SocketStreamSplitter::feed(const char* bytes, std::size_t length, const FrameHandler& onFrame,
                                const FrameHandler& onMessage)
{
    for (std::size_t i = 0; i < length; ++i) {
        buffer_.push_back(bytes[i]);
        switch (mode_) {
        case Mode::binary:
            if (bytes[i] == boundary_) {
                if (buffer_.size() > 1)
                    onFrame(buffer_);
                buffer_.clear();
            } else if (buffer_.size() >= kBinaryLimit) {
                dropped_ += buffer_.size();
                buffer_.clear();
                mode_ = Mode::skippingToTerminator;
            }
            break;
        case Mode::skippingToTerminator:
        case Mode::text:
            if (endsWithTerminator()) {
                if (mode_ == Mode::text)
                    onMessage(buffer_);
                else
                    dropped_ += buffer_.size();
                buffer_.clear();
                mode_ = Mode::text;
            } else if (buffer_.size() >= kTextLimit) {
                dropped_ += buffer_.size();
                buffer_.clear();
                mode_ = Mode::skippingToTerminator;
            }
            break;
        }
    }
}
