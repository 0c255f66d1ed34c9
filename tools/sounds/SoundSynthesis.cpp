#include "tools/sounds/SoundSynthesis.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

constexpr double kAmplitude = 0.5 * 32767;
constexpr double kFadeSeconds = 0.001;
const char* const kSectorNames[SoundSynthesis::kSectors] = {"L4", "L3", "L2", "L1", "C0", "R1", "R2", "R3", "R4"};

void putLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void putTag(std::vector<uint8_t>& bytes, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

double SoundSynthesis::sectorHz(int sector) { return 400 + 100 * sector; }

std::string SoundSynthesis::sectorFileName(int sector, bool ahead)
{
    return std::string(ahead ? "Approach" : "Recede") + kSectorNames[sector] + ".wav";
}

std::vector<int16_t> SoundSynthesis::tone(double seconds, double startHz, double endHz, bool fades)
{
    const auto count = static_cast<size_t>(std::lround(seconds * kRate));
    const auto fade = static_cast<size_t>(kFadeSeconds * kRate);
    std::vector<int16_t> samples(count);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        double hz = startHz + (endHz - startHz) * static_cast<double>(i) / static_cast<double>(count);
        double envelope = 1;
        if (fades)
            envelope = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(count - 1 - i) / fade});
        samples[i] = static_cast<int16_t>(std::lround(kAmplitude * envelope * std::sin(phase)));
        phase += 2 * M_PI * hz / kRate;
    }
    return samples;
}

std::vector<int16_t> SoundSynthesis::silence(double seconds)
{
    return std::vector<int16_t>(static_cast<size_t>(std::lround(seconds * kRate)), 0);
}

std::vector<uint8_t> SoundSynthesis::waveFile(const std::vector<int16_t>& samples)
{
    const auto dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> bytes;
    putTag(bytes, "RIFF");
    putLittleEndian(bytes, 36 + dataSize, 4);
    putTag(bytes, "WAVE");
    putTag(bytes, "fmt ");
    putLittleEndian(bytes, 16, 4);
    putLittleEndian(bytes, 1, 2);  // PCM
    putLittleEndian(bytes, 1, 2);  // mono
    putLittleEndian(bytes, kRate, 4);
    putLittleEndian(bytes, kRate * 2, 4);
    putLittleEndian(bytes, 2, 2);
    putLittleEndian(bytes, 16, 2);
    putTag(bytes, "data");
    putLittleEndian(bytes, dataSize, 4);
    for (int16_t sample : samples)
        putLittleEndian(bytes, static_cast<uint16_t>(sample), 2);
    return bytes;
}

bool SoundSynthesis::writeWaveFile(const std::string& path, const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> bytes = waveFile(samples);
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool SoundSynthesis::writeAll(const std::string& folder)
{
    const double unit = kMorseUnitSeconds;
    bool written = writeWaveFile(folder + "/Morse_dot.wav", tone(unit, kMorseHz, kMorseHz)) &&
                   writeWaveFile(folder + "/Morse_dash.wav", tone(3 * unit, kMorseHz, kMorseHz)) &&
                   writeWaveFile(folder + "/Morse_silence.wav", silence(unit)) &&
                   writeWaveFile(folder + "/Vario.wav", tone(88 / kVarioHz, kVarioHz, kVarioHz, false));
    for (int sector = 0; written && sector < kSectors; ++sector) {
        const double low = sectorHz(sector);
        written = writeWaveFile(folder + "/" + sectorFileName(sector, true), tone(kCueSeconds, low, 1.5 * low)) &&
                  writeWaveFile(folder + "/" + sectorFileName(sector, false), tone(kCueSeconds, 1.5 * low, low));
    }
    return written;
}
