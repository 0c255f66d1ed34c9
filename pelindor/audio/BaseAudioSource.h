#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qlx/core/BaseObject.h"

// A RIFF/WAVE file in the canonical 44-byte layout: "RIFF", "WAVE", a "fmt "
// chunk of 16 bytes, then straight away the "data" chunk. Files with any other
// chunk before "data" are refused. A data size larger than what the file
// holds is refused before anything is allocated: sample files may come from
// outside (the user's own band samples arrive by file transfer).
class BaseAudioSource : public BaseObject {
public:
    static constexpr uint32_t kHeaderSize = 44;

    const char* className() const override;

    // Reads the file at the path, which must end in ".wav" or ".WAV".
    // Failures are reported with the file's path; true when the samples were
    // read whole.
    bool load(const std::string& path);
    // The same checks on bytes in memory (`name` stands for the path in the
    // reports).
    bool loadBytes(const uint8_t* bytes, size_t size, const std::string& name);

    const std::string& path() const { return path_; }
    const std::vector<uint8_t>& data() const { return data_; }
    uint16_t audioFormat() const { return audioFormat_; }
    uint16_t channels() const { return channels_; }
    uint32_t sampleRate() const { return sampleRate_; }
    uint32_t byteRate() const { return byteRate_; }
    uint16_t blockAlign() const { return blockAlign_; }
    uint16_t bitsPerSample() const { return bitsPerSample_; }
    uint32_t dataSize() const { return dataSize_; }

private:
    // Checks the header (kHeaderSize bytes, zero-filled past `available`) and
    // keeps its fields; false after reporting why.
    bool readHeader(const uint8_t* header, size_t available);

    std::string path_;
    std::vector<uint8_t> data_;
    uint16_t audioFormat_ = 0;
    uint16_t channels_ = 0;
    uint32_t sampleRate_ = 0;
    uint32_t byteRate_ = 0;
    uint16_t blockAlign_ = 0;
    uint16_t bitsPerSample_ = 0;
    uint32_t dataSize_ = 0;
};
