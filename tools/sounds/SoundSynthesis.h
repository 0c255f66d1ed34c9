#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The samples of the audio cues, synthesised: mono 16-bit PCM at 44.1 kHz in
// the canonical 44-byte wave layout.
//
// - Morse: an 800 Hz tone, one unit of 60 ms (20 words a minute) for the dot,
//   three for the dash, and one unit of silence for the pause.
// - "Vario.wav": a 441 Hz tone of 88 whole periods, so it loops without a
//   seam.
// - Approach and recede cues, one per sector from far left (0) to far right
//   (8): a sweep that rises while approaching and falls while receding,
//   between sectorHz(i) and 1.5 times it.
class SoundSynthesis {
public:
    static constexpr int kRate = 44100;
    static constexpr double kMorseUnitSeconds = 0.060;
    static constexpr double kMorseHz = 800;
    static constexpr double kVarioHz = 441;
    static constexpr double kCueSeconds = 0.25;
    static constexpr int kSectors = 9;

    // The lower frequency of sector i's sweep.
    static double sectorHz(int sector);
    // "ApproachL4.wav" ... "RecedeR4.wav".
    static std::string sectorFileName(int sector, bool ahead);

    // A sine sweep from startHz to endHz (equal for a steady tone), with
    // 1 ms fades at both ends unless `fades` is false.
    static std::vector<int16_t> tone(double seconds, double startHz, double endHz, bool fades = true);
    static std::vector<int16_t> silence(double seconds);
    // The 44-byte header and the samples.
    static std::vector<uint8_t> waveFile(const std::vector<int16_t>& samples);
    [[nodiscard]] static bool writeWaveFile(const std::string& path, const std::vector<int16_t>& samples);

    // Writes the twenty-two samples into the folder; false when one fails.
    [[nodiscard]] static bool writeAll(const std::string& folder);
};
