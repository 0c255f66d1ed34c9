#include "pelindor/audio/BaseAudioSource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pelindor/audio/AudioDiagnostics.h"

namespace {

uint32_t littleEndian(const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

bool hasTag(const uint8_t* bytes, const char* tag) { return std::memcmp(bytes, tag, 4) == 0; }

bool hasWaveExtension(const std::string& path)
{
    return path.size() >= 4 && (path.compare(path.size() - 4, 4, ".wav") == 0 ||
                                path.compare(path.size() - 4, 4, ".WAV") == 0);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

const char* BaseAudioSource::className() const { return "BaseAudioSource"; }

bool BaseAudioSource::readHeader(const uint8_t* header, size_t available)
{
    if (!hasTag(header, "RIFF")) {
        AudioDiagnostics::error("No RIFF in file:%s", path_.c_str());
        return false;
    }
    if (!hasTag(header + 8, "WAVE") || !hasTag(header + 12, "fmt ")) {
        AudioDiagnostics::error("No WAVE in file:%s", path_.c_str());
        return false;
    }
    audioFormat_ = static_cast<uint16_t>(littleEndian(header + 20, 2));
    channels_ = static_cast<uint16_t>(littleEndian(header + 22, 2));
    sampleRate_ = littleEndian(header + 24, 4);
    byteRate_ = littleEndian(header + 28, 4);
    blockAlign_ = static_cast<uint16_t>(littleEndian(header + 32, 2));
    bitsPerSample_ = static_cast<uint16_t>(littleEndian(header + 34, 2));
    if (!hasTag(header + 36, "data")) {
        AudioDiagnostics::error(
            "No DATA block found in the first header, for now we do not support complexe wav file.:%s",
            path_.c_str());
        return false;
    }
    dataSize_ = littleEndian(header + 40, 4);
    if (available < kHeaderSize) {
        AudioDiagnostics::error("File has not (or partially) been loaded :%s", path_.c_str());
        return false;
    }
    return true;
}

bool BaseAudioSource::loadBytes(const uint8_t* bytes, size_t size, const std::string& name)
{
    path_ = name;
    data_.clear();
    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, bytes, std::min<size_t>(size, kHeaderSize));
    if (!readHeader(header, size))
        return false;
    // The claimed size is checked against what is there before allocating.
    if (dataSize_ > size - kHeaderSize) {
        AudioDiagnostics::error("File has not (or partially) been loaded :%s", path_.c_str());
        return false;
    }
    data_.assign(bytes + kHeaderSize, bytes + kHeaderSize + dataSize_);
    return true;
}

bool BaseAudioSource::load(const std::string& path)
{
    path_ = path;
    data_.clear();
    if (!hasWaveExtension(path))
        return false;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        AudioDiagnostics::error("File has not (or partially) been loaded :%s", path_.c_str());
        return false;
    }
    uint8_t header[kHeaderSize] = {};
    size_t headerRead = std::fread(header, 1, kHeaderSize, file.get());
    if (!readHeader(header, headerRead))
        return false;
    // The claimed size is checked against the file before allocating.
    long end = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0)
        end = std::ftell(file.get());
    if (end < 0 || static_cast<unsigned long>(end) - kHeaderSize < dataSize_ ||
        std::fseek(file.get(), kHeaderSize, SEEK_SET) != 0) {
        AudioDiagnostics::error("File has not (or partially) been loaded :%s", path_.c_str());
        return false;
    }
    data_.resize(dataSize_);
    if (std::fread(data_.data(), 1, dataSize_, file.get()) != dataSize_) {
        data_.clear();
        AudioDiagnostics::error("File has not (or partially) been loaded :%s", path_.c_str());
        return false;
    }
    return true;
}
