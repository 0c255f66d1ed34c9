// DemoDocumentsWriter: a few synthetic PDF documents for the demo: charts of
// the demo region's aerodromes in "Airport charts/<ICAO>" and a user folder
// of notes, each page stamped "Synthetic — not for navigation".
#pragma once

#include <string>
#include <vector>

class DemoDocumentsWriter {
public:
    // The aerodromes that get charts.
    static const std::vector<std::string>& aerodromes();
    // Writes under `documents` (the user's "Documents" folder); the paths
    // written, or none when a file could not be written.
    static std::vector<std::string> write(const std::string& documents);
    // One page: the title, a runway sketch and the stamp; false on failure.
    static bool writeChart(const std::string& path, const std::string& title, const std::string& subtitle);
};
