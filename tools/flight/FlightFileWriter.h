#pragma once

#include <string>
#include <vector>

#include "tools/flight/FlightSimulator.h"

// A scripted flight in the forms the sensor stand-ins read, and as a
// recording of the application's flight recorder.
class FlightFileWriter {
public:
    // Accuracies every fix carries: horizontal dilution 0.9 in the NMEA
    // log, which its readers turn into 4.5 m and 6.75 m.
    static constexpr double kHorizontalAccuracy = 4.5;
    static constexpr double kVerticalAccuracy = 6.75;
    static constexpr double kDilution = 0.9;

    // The location stand-in's scripted track:
    // time,latitude,longitude,altitude,speed,course,horizontalAccuracy,verticalAccuracy
    static std::string csv(const std::vector<FlightSample>& samples);
    // NMEA 0183: GGA and RMC for each fix, checksummed, "\r\n" after each.
    static std::string nmea(const std::vector<FlightSample>& samples);
    // The motion stand-in's script, time from the first sample:
    // time,ax,ay,az,gx,gy,gz for a device lying flat, screen up, its top
    // towards the nose (x the right wing, y the nose, z up): accelerations
    // in g as the accelerometer reads them (-1 on z at rest), rates in rad/s.
    static std::string motion(const std::vector<FlightSample>& samples);
    // Every fix recorded into "FlightRecorder.sql" at `path` by the flight
    // recorder, as one flight that started with the first sample; false when
    // the database cannot be written.
    static bool recording(const std::vector<FlightSample>& samples, const std::string& path);
};
