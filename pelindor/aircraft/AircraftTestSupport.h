// What the aircraft tests share (header only): a weight-and-balance profile
// that passes the completeness check, and files compared through python3's
// own JSON reader.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "pelindor/aircraft/UnitsAircraftProfile.h"
#include "pelindor/aircraft/WBAircraftProfile.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

inline void setNumber(AircraftProfile* profile, const std::string& keyPath, double value)
{
    auto* number = new BaseNumber(value);
    profile->setValueAtPath(number, keyPath.c_str());
    BaseObject::release(number);
}

inline void setText(AircraftProfile* profile, const std::string& keyPath, const char* text)
{
    profile->setValueAtPath(BaseString::stringWithCString(text), keyPath.c_str());
}

inline void setFlag(AircraftProfile* profile, const std::string& keyPath, bool value)
{
    auto* number = new BaseNumber(value);
    profile->setValueAtPath(number, keyPath.c_str());
    BaseObject::release(number);
}

inline double numberAt(AircraftProfile* profile, const std::string& keyPath)
{
    return BaseObject::doubleFromObject(profile->valueAtPath(keyPath.c_str()), -1e300);
}

// A small single-engine aircraft in kilograms and centimetres: empty 600 kg at
// 100 cm, limits 1000 kg take-off and 950 kg landing, an envelope of four
// corners from 80 to 130 cm and 500 to 1000 kg, one seat row with two seats
// (pilot 120 cm, passenger 120 cm), one tank at 150 cm, baggage at 200 cm.
inline void fillCompleteProfile(WBAircraftProfile* wb)
{
    wb->writeDefaults(true);
    setNumber(wb, "WB.empty.weight", 600);
    setNumber(wb, "WB.empty.arm", 100);
    setNumber(wb, "WB.limits.maxWeight.takeOffWeight", 1000);
    setNumber(wb, "WB.limits.maxWeight.landingWeight", 950);
    const double corners[][2] = {{80, 500}, {80, 900}, {130, 1000}, {130, 500}};
    for (int i = 0; i < 4; ++i) {
        setNumber(wb, "WB.limits.envelope." + std::to_string(i + 1) + ".arm", corners[i][0]);
        setNumber(wb, "WB.limits.envelope." + std::to_string(i + 1) + ".weight", corners[i][1]);
    }
    setNumber(wb, "WB.weightsLocations.1_seats.1.0.arm", AircraftProfile::kUnsetMark);
    setText(wb, "WB.weightsLocations.1_seats.1.0.~tag", "");
    setNumber(wb, "WB.weightsLocations.1_seats.1.1.arm", 120);
    setText(wb, "WB.weightsLocations.1_seats.1.1.~tag", "Pilot");
    setNumber(wb, "WB.weightsLocations.1_seats.1.2.arm", 120);
    setText(wb, "WB.weightsLocations.1_seats.1.2.~tag", "Passenger");
    setNumber(wb, "WB.weightsLocations.2_fuel.1.arm", 150);
    setText(wb, "WB.weightsLocations.2_fuel.1.~tag", "Main tank");
    setNumber(wb, "WB.weightsLocations.3_baggage.1.arm", 200);
    setText(wb, "WB.weightsLocations.3_baggage.1.~tag", "Baggage");
}

#include <utility>
#include <vector>

// Whether python3 is there to read files back.
inline bool havePython()
{
    return std::system("python3 -c 'import json, plistlib' >/dev/null 2>&1") == 0;
}

// Runs a python3 program with the arguments (each quoted); its exit status.
inline int runPython(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string command = "python3 -c '" + program + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first pair of files (counted from 1) whose JSON values differ as
// python3's reader sees them; 0 when every pair holds the same value.
inline int firstDifferentJson(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::vector<std::string> arguments;
    for (const auto& [a, b] : pairs) {
        arguments.push_back(a);
        arguments.push_back(b);
    }
    return runPython("import json, sys\n"
                     "a = sys.argv[1:]\n"
                     "for i in range(0, len(a), 2):\n"
                     "    if json.load(open(a[i])) != json.load(open(a[i + 1])): sys.exit(i // 2 + 1)\n",
                     arguments);
}
