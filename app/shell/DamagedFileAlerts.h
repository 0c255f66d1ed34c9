#pragma once

#include "platform/foundation/DamagedFiles.h"

// Tells the pilot, by an alert on the main thread, of each damaged file the
// application kept aside: which file it was and where it now is. Installed
// once at launch; the notices of files set aside before then are shown too.
class DamagedFileAlerts {
public:
    static void install();
    // The alert of one notice (main thread).
    static void show(const DamagedFiles::Notice& notice);
};
