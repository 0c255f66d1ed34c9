#pragma once

// The audio area's reports (area "pelindor.audio"): every failure of the
// engine and the cues is logged there and leaves the cue silent.
class AudioDiagnostics {
public:
    static constexpr const char* kArea = "pelindor.audio";

    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
