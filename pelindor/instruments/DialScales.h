#pragma once

// The numbers the round instruments turn their needles by, in degrees
// clockwise from the top. The tool that draws the dials puts each figure
// where the same function puts the needle for that value, so a needle at
// 100 kt points at "100".
class DialScales {
public:
    // Speed dial in the dial's unit: the first 36 degrees hold 0 to 40 (80 in
    // kilometres per hour), the other 324 degrees 40 to 220 (80 to 440).
    static double speedAngle(double value, bool kilometresPerHour);
    // The value where the compressed first sector ends (40 or 80) and the top of the scale (220 or 440).
    static double speedSectorEnd(bool kilometresPerHour) { return kilometresPerHour ? 80 : 40; }
    static double speedScaleEnd(bool kilometresPerHour) { return kilometresPerHour ? 440 : 220; }

    // Variometer needle for a vertical speed in metres per second: full scale
    // 2,000 ft/min on the feet dial, 8 m/s on the metres dial; level flight
    // points left (−90), full climb +54, full descent −234.
    static double varioAngle(double metresPerSecond, bool metres);
    // Metres per second to hundreds of feet per minute.
    static constexpr double kHundredsFeetPerMinute = 1.96850394;

    // A pointer making one turn per `unitsPerTurn` of height.
    static double altimeterAngle(double height, double unitsPerTurn) { return height / unitsPerTurn * 360; }

    // Course deviation: 85 points for the full scale of 12 degrees.
    static constexpr double kDeviationFullScale = 12;
    static constexpr double kDeviationPointsPerDegree = 7.0833335;
};
