#include "platform/audio/AudioOutput.h"

#include <cstdlib>
#include <fstream>

namespace {

constexpr const char* kDriversVariable = "ALSOFT_DRIVERS";
constexpr const char* kConfigurationVariable = "ALSOFT_CONF";

}  // namespace

void AudioOutput::useNullOutputUnlessChosen()
{
    setenv(kDriversVariable, "null", 0);
}

bool AudioOutput::captureToWaveFile(const std::string& configurationPath, const std::string& wavePath)
{
    std::ofstream configuration(configurationPath, std::ios::trunc);
    configuration << "[general]\nchannels=mono\nsample-type=int16\nfrequency=" << kCaptureRate
                  << "\n[wave]\nfile=" << wavePath << "\n";
    configuration.close();
    if (!configuration)
        return false;
    setenv(kConfigurationVariable, configurationPath.c_str(), 1);
    setenv(kDriversVariable, "wave", 1);
    return true;
}
