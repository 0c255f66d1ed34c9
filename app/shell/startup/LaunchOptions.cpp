/*
 * Turns environment variables and command-line arguments into one LaunchOptions value. A table
 * pairs each flag with its variable and a function that reads the text into its field, so parse
 * treats both sources alike and usage prints the same rows. parse starts from the struct's
 * defaults, applies the variables that are set in table order, then the arguments in the order
 * given, so a later setting replaces an earlier one. The first text that does not read ends the
 * parse with a message and no value, so a half-filled result is not returned.
 */
#include "app/shell/startup/LaunchOptions.h"

#include <charconv>
#include <cmath>
#include <map>

namespace {

struct Option {
    const char* name;
    const char* variable;
    bool takesValue;
    // False when the value does not read.
    std::function<bool(LaunchOptions&, const std::string&)> apply;
};

// The whole text has to be a number: from_chars stops at the first character that does not fit, so
// "2.5s" leaves end before the s and is refused. It reads "nan" and "inf" without an error, hence
// the isfinite test.
bool readNumber(const std::string& text, double& number)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(number);
}

// A number too large for int is an error from from_chars, while 65536 reads well and fails the
// range test.
bool readPort(const std::string& text, int& port)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    return error == std::errc() && end == text.data() + text.size() && port > 0 && port < 65536;
}

// A switch's value: "1" on, "0" off (a switch given on the command line reads "1").
bool readSwitch(const std::string& text, bool& on)
{
    on = text == "1";
    return text == "1" || text == "0";
}

// Splits at the first x: "320x568" gives 320 and 568, while "320x568x2" fails because "568x2" does
// not read to its end. The size is written only once both halves pass, so a refused text leaves it
// as it was.
bool readSize(const std::string& text, CGSize& size)
{
    const std::size_t x = text.find('x');
    double width = 0, height = 0;
    if (x == std::string::npos || !readNumber(text.substr(0, x), width) || !readNumber(text.substr(x + 1), height) ||
        width < 1 || height < 1)
        return false;
    size = {width, height};
    return true;
}

const std::vector<Option>& options()
{
    // Built on the first call and never deleted, so the rows stay valid for code that still runs
    // while the program exits.
    static const std::vector<Option>& all = *new std::vector<Option>{
        {"--home", "PELINDOR_HOME", true, [](LaunchOptions& o, const std::string& v) { o.home = v; return !v.empty(); }},
        {"--resources", "PELINDOR_RESOURCES", true,
         [](LaunchOptions& o, const std::string& v) { o.resources = v; return !v.empty(); }},
        {"--device", "PELINDOR_DEVICE", true,
         [](LaunchOptions& o, const std::string& v) {
             if (v == "tablet")
                 o.device = UIDeviceProfile::tablet();
             else if (v == "phone")
                 o.device = UIDeviceProfile::phone();
             else if (v == "tall-phone")
                 o.device = UIDeviceProfile::tallPhone();
             else
                 return false;
             return true;
         }},
        {"--screen", "PELINDOR_SCREEN", true,
         [](LaunchOptions& o, const std::string& v) { return readSize(v, o.device.screenSize); }},
        {"--location", "PELINDOR_LOCATION_SOURCE", true,
         [](LaunchOptions& o, const std::string& v) { o.location = v; return true; }},
        {"--motion", "PELINDOR_MOTION", true, [](LaunchOptions& o, const std::string& v) { o.motion = v; return true; }},
        {"--time-factor", "PELINDOR_TIME_FACTOR", true,
         [](LaunchOptions& o, const std::string& v) { return readNumber(v, o.timeFactor) && o.timeFactor > 0; }},
        {"--network", "PELINDOR_NETWORK", true,
         [](LaunchOptions& o, const std::string& v) {
             static const std::map<std::string, NetworkStatus> states = {
                 {"wifi", ReachableViaWiFi}, {"cellular", ReachableViaWWAN}, {"none", NotReachable}};
             const auto found = states.find(v);
             if (found == states.end())
                 return false;
             o.network = found->second;
             return true;
         }},
        {"--online", "PELINDOR_ONLINE", true,
         [](LaunchOptions& o, const std::string& v) {
             o.online = v == "on";
             return v == "on" || v == "off";
         }},
        {"--snapshots", "PELINDOR_SNAPSHOTS", true,
         [](LaunchOptions& o, const std::string& v) { o.snapshots = v; return true; }},
        {"--snapshot-interval", "PELINDOR_SNAPSHOT_INTERVAL", true,
         [](LaunchOptions& o, const std::string& v) {
             return readNumber(v, o.snapshotInterval) && o.snapshotInterval > 0;
         }},
        {"--run-time", "PELINDOR_RUN_TIME", true,
         [](LaunchOptions& o, const std::string& v) { return readNumber(v, o.runTime) && o.runTime >= 0; }},
        {"--web-port", "PELINDOR_WEB_PORT", true,
         [](LaunchOptions& o, const std::string& v) { return readPort(v, o.webPort); }},
        {"--webdav-port", "PELINDOR_WEBDAV_PORT", true,
         [](LaunchOptions& o, const std::string& v) { return readPort(v, o.webDAVPort); }},
        {"--sync-port", "PELINDOR_SYNC_PORT", true,
         [](LaunchOptions& o, const std::string& v) { return readPort(v, o.syncPort); }},
        {"--sync-loopback", "PELINDOR_SYNC_LOOPBACK", false,
         [](LaunchOptions& o, const std::string& v) { return readSwitch(v, o.syncOnLoopback); }},
        {"--demo-pilot", "PELINDOR_DEMO_PILOT", false,
         [](LaunchOptions& o, const std::string& v) { return readSwitch(v, o.demoPilot); }},
    };
    return all;
}

}  // namespace

std::optional<LaunchOptions> LaunchOptions::parse(const std::vector<std::string>& arguments,
                                                  const std::function<std::optional<std::string>(const char*)>& lookup,
                                                  std::string* error)
{
    LaunchOptions chosen;
    // The environment first, so that the command line overrides it; the
    // device before the screen, whose size it would reset.
    for (const Option& option : options()) {
        // Nothing from lookup keeps the default, but an empty text is still applied: it is refused
        // for PELINDOR_HOME and accepted for PELINDOR_SNAPSHOTS.
        const std::optional<std::string> value = lookup(option.variable);
        if (value && !option.apply(chosen, *value)) {
            *error = std::string(option.variable) + ": cannot read \"" + *value + "\"";
            return std::nullopt;
        }
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const Option* option = nullptr;
        for (const Option& candidate : options())
            if (argument == candidate.name)
                option = &candidate;
        if (!option) {
            *error = "unknown option \"" + argument + "\"";
            return std::nullopt;
        }
        // What a switch without a value is applied with; readSwitch takes it as on, which is how
        // --demo-pilot overrides PELINDOR_DEMO_PILOT=0.
        std::string value = "1";
        if (option->takesValue) {
            if (i + 1 >= arguments.size()) {
                *error = argument + " needs a value";
                return std::nullopt;
            }
            // Stepping i here keeps the loop from reading the value as an option of its own.
            value = arguments[++i];
        }
        if (!option->apply(chosen, value)) {
            *error = argument + ": cannot read \"" + value + "\"";
            return std::nullopt;
        }
    }
    // The pilot keeps the time log through the tablet's main screen.
    if (chosen.demoPilot && chosen.device.idiom != UIUserInterfaceIdiomPad) {
        *error = "--demo-pilot needs a tablet (--device tablet)";
        // The device is settled only after both passes: PELINDOR_DEMO_PILOT=1 with --device phone
        // ends here, though the environment alone would have passed.
        return std::nullopt;
    }
    return chosen;
}

// A row that takes a value prints as "  --web-port VALUE  (PELINDOR_WEB_PORT)"; a switch has no
// VALUE.
std::string LaunchOptions::usage()
{
    std::string text = "usage: pelindor [options]\n";
    for (const Option& option : options())
        text += std::string("  ") + option.name + (option.takesValue ? " VALUE" : "") + "  (" + option.variable + ")\n";
    return text;
}
