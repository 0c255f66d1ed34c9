#pragma once

// The numbers the engine gauges turn their needles and sweep their sectors
// by. The tool that draws the gauge faces puts each tick where the same
// function puts the needle or the sector's edge for that value.
class GaugeScales {
public:
    // Tachometer: 0 to 3,500 rpm, normal 500 to 2,500, over a sector that
    // starts at the lower left (225°, counter-clockwise from the right, y
    // up) and sweeps up to 260° clockwise over the top.
    static constexpr float kRPMMin = 0, kRPMMax = 3500, kRPMNormalMin = 500, kRPMNormalMax = 2500;
    static constexpr double kRPMStartDegrees = 225, kRPMSweepDegrees = 260;
    // The sector's sweep for an engine speed, limited to the scale.
    static double rpmSweep(double rpm);

    // Manifold pressure and fuel flow share one range, 10 to 40, normal 15 to 30.
    static constexpr float kManFFMin = 10, kManFFMax = 40, kManFFNormalMin = 15, kManFFNormalMax = 30;
    // Needle turns in degrees, clockwise on screen, for the fraction of the
    // range (0..1): the manifold needle points up and turns from −80° to +80°,
    // the fuel-flow needle points down and turns from +80° to −80°.
    static double manifoldAngle(double fraction) { return 160 * fraction - 80; }
    static double fuelFlowAngle(double fraction) { return 80 - 160 * fraction; }
};
