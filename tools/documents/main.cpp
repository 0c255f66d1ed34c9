// documents_demo <documents folder>: writes the demo's synthetic PDF
// documents into the user's "Documents" folder (the one the documents
// browser lists): aerodrome charts in "Airport charts/<ICAO>" and a folder
// of notes. Prints each file written.
#include <cstdio>
#include <string>

#include "tools/documents/DemoDocumentsWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <documents folder>\n", argv[0]);
        return 2;
    }
    const auto written = DemoDocumentsWriter::write(argv[1]);
    if (written.empty()) {
        std::fprintf(stderr, "%s: cannot write the documents into %s\n", argv[0], argv[1]);
        return 1;
    }
    for (const std::string& path : written)
        std::printf("%s\n", path.c_str());
    return 0;
}
