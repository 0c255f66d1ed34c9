// What OpenAL mixed, read back by tests: the process's OpenAL output goes to
// a wave file, chosen before the shared player opens its device (header only,
// not part of the library).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/testing/TemporaryFolder.h"

class AudioCapture {
public:
    static constexpr int kRate = AudioOutput::kCaptureRate;

    struct Segment {
        size_t begin, end;  // samples
        double seconds() const { return static_cast<double>(end - begin) / kRate; }
    };

    // The process's capture; call before anything opens the player.
    static AudioCapture& shared()
    {
        static AudioCapture capture;
        return capture;
    }

    // The number of samples in the file so far.
    size_t written() { return static_cast<size_t>(fileSize() > dataOffset() ? (fileSize() - dataOffset()) / 2 : 0); }

    // Where what is played from now on will begin at the earliest, past all
    // that was played before: the file lags behind the mix by what its stream
    // buffers (well under 0.1 s), so the mark is taken once that is written.
    size_t mark()
    {
        const size_t now = written();
        samplesFrom(now, kRate / 8);
        return written();
    }

    // `count` samples from `from`, once the file holds them (bounded wait:
    // the output runs in real time, and the file is written through a buffer).
    std::vector<int16_t> samplesFrom(size_t from, size_t count)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (written() < from + count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::vector<int16_t> samples;
        if (written() < from + count) {
            ADD_FAILURE() << "the wave output did not reach " << from + count << " samples";
            return samples;
        }
        std::ifstream file(wavePath_, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(dataOffset() + 2 * from));
        samples.resize(count);
        file.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(2 * count));
        return samples;
    }
    std::vector<int16_t> secondsFrom(size_t from, double seconds)
    {
        return samplesFrom(from, static_cast<size_t>(seconds * kRate));
    }

    // The runs of sound separated by at least `silence` seconds of samples
    // below 2 % of full scale.
    static std::vector<Segment> toneSegments(const std::vector<int16_t>& samples, double silence = 0.004)
    {
        const auto gap = static_cast<size_t>(silence * kRate);
        std::vector<Segment> segments;
        size_t quietRun = gap;
        for (size_t i = 0; i < samples.size(); ++i) {
            if (std::abs(samples[i]) < 655) {
                ++quietRun;
                continue;
            }
            if (quietRun >= gap)
                segments.push_back({i, i + 1});
            else
                segments.back().end = i + 1;
            quietRun = 0;
        }
        return segments;
    }

    // The frequency of the samples [begin, end) from their rising zero
    // crossings, placed between samples.
    static double frequency(const std::vector<int16_t>& samples, size_t begin, size_t end)
    {
        double first = -1, last = -1;
        int crossings = 0;
        for (size_t i = begin + 1; i < end; ++i) {
            if (samples[i - 1] < 0 && samples[i] >= 0) {
                double at = static_cast<double>(i - 1) + static_cast<double>(-samples[i - 1]) /
                                                             static_cast<double>(samples[i] - samples[i - 1]);
                if (first < 0)
                    first = at;
                last = at;
                ++crossings;
            }
        }
        return crossings < 2 ? 0 : (crossings - 1) * kRate / (last - first);
    }

private:
    AudioCapture() : wavePath_(folder_.path() + "/mix.wav")
    {
        if (!AudioOutput::captureToWaveFile(folder_.path() + "/alsoft.conf", wavePath_))
            ADD_FAILURE() << "cannot configure the wave output";
    }

    size_t fileSize()
    {
        std::ifstream file(wavePath_, std::ios::binary | std::ios::ate);
        return file ? static_cast<size_t>(file.tellg()) : 0;
    }

    // Where the samples begin: after the "data" chunk's header.
    size_t dataOffset()
    {
        if (dataOffset_)
            return dataOffset_;
        std::ifstream file(wavePath_, std::ios::binary);
        char header[128] = {};
        file.read(header, sizeof header);
        for (size_t at = 12; at + 8 <= sizeof header;) {
            uint32_t size;
            std::memcpy(&size, header + at + 4, 4);
            if (std::memcmp(header + at, "data", 4) == 0) {
                dataOffset_ = at + 8;
                break;
            }
            at += 8 + size;
        }
        return dataOffset_ ? dataOffset_ : SIZE_MAX;
    }

    TemporaryFolder folder_;
    std::string wavePath_;
    size_t dataOffset_ = 0;
};
