#pragma once

#include <string>

// Where OpenAL Soft sends what it mixes. This machine has no sound device:
// the application mixes into OpenAL Soft's null output, and tests capture the
// mix as a mono 16-bit 44.1 kHz wave file they read back. Either must be
// chosen before the first OpenAL device is opened; the choice lives in the
// process's environment, where OpenAL Soft reads it.
class AudioOutput {
public:
    static constexpr int kCaptureRate = 44100;

    // The null output, unless an output was chosen already.
    static void useNullOutputUnlessChosen();
    // Writes OpenAL Soft's configuration into `configurationPath` so that
    // everything mixed goes to the wave file at `wavePath`. False when the
    // configuration cannot be written.
    [[nodiscard]] static bool captureToWaveFile(const std::string& configurationPath, const std::string& wavePath);
};
