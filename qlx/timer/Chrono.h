// Chrono, the timing brackets callers put around timed work. Both do
// nothing: nothing in the system reads timings.
#pragma once

class Chrono {
public:
    Chrono() = delete;

    static void startMesure(const char* name);
    static void stopMesure(const char* name, const char* message);
};
