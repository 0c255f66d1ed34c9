// flight: writes a scripted loop flight of about 65 minutes at 1 Hz.
//   flight <folder> [--synthetic] [--start SECONDS-SINCE-1970]
// Into the folder: flight.csv (the location stand-in's scripted track),
// flight.nmea (GGA and RMC), flight-motion.csv (the motion stand-in's script,
// at 10 Hz), FlightRecorder.sql (the flight recorder's database) and
// logbook.sql (a logbook of made-up flights in the start's month, the month
// before and the year before); and the loop as a navigation plan with a wind,
// in home/Documents/navplans: the ".nav" plan and the same route as ".gpx"
// (with its ".wind").
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/flight/FlightFileWriter.h"
#include "tools/flight/LogbookSeed.h"
#include "tools/flight/NavPlanDemo.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: flight <folder> [--synthetic] [--start SECONDS-SINCE-1970]\n");
    return 2;
}

bool write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out)
        std::fprintf(stderr, "flight: could not write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string folder = argv[1];
    bool synthetic = false;
    double start = 1781341200;  // 2026-06-13 09:00:00 UTC
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--synthetic") {
            synthetic = true;
        } else if (option == "--start" && i + 1 < argc) {
            char* end = nullptr;
            start = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(start > 0))
                return usage();
        } else {
            return usage();
        }
    }
    const FlightPlan plan = synthetic ? FlightPlan::synthetic() : FlightPlan::demo();
    const auto fixes = FlightSimulator::fly(plan, start, 1);
    const auto motion = FlightSimulator::fly(plan, start, 0.1);
    const std::string database = folder + "/FlightRecorder.sql";
    std::remove(database.c_str());
    const bool written = write(folder + "/flight.csv", FlightFileWriter::csv(fixes)) &&
                         write(folder + "/flight.nmea", FlightFileWriter::nmea(fixes)) &&
                         write(folder + "/flight-motion.csv", FlightFileWriter::motion(motion));
    if (!written)
        return 1;
    if (!FlightFileWriter::recording(fixes, database)) {
        std::fprintf(stderr, "flight: could not record the flight into %s\n", database.c_str());
        return 1;
    }
    const std::string navPlan = NavPlanDemo::write(plan, folder + "/home", start);
    if (navPlan.empty()) {
        std::fprintf(stderr, "flight: could not write the navigation plan into %s/home\n", folder.c_str());
        return 1;
    }
    if (!LogbookSeed::write(folder + "/logbook.sql", start, synthetic)) {
        std::fprintf(stderr, "flight: could not write the logbook %s/logbook.sql\n", folder.c_str());
        return 1;
    }
    std::printf("%s: %zu fixes, %.0f minutes, from and back to %s\n", folder.c_str(), fixes.size(),
                (fixes.back().time - fixes.front().time) / 60, plan.aerodrome.name.c_str());
    std::printf("%s: the loop as a navigation plan, and as GPX beside it\n", navPlan.c_str());
    return 0;
}
