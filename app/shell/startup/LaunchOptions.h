// LaunchOptions: what the `pelindor` program is told about the device it
// simulates and how long it runs, from its command line, each option also
// read from an environment variable (the command line wins):
//
//   --home DIR            PELINDOR_HOME             the device home folder
//   --resources DIR       PELINDOR_RESOURCES        the bundle's resources folder
//   --device KIND         PELINDOR_DEVICE           tablet (default), phone or tall-phone
//   --screen WxH          PELINDOR_SCREEN           the screen size in points, portrait
//   --location SOURCE     PELINDOR_LOCATION_SOURCE  nmea:FILE, nmea-tcp:HOST:PORT, gpx:FILE or csv:FILE
//   --motion FILE         PELINDOR_MOTION           a motion script (CSV)
//   --time-factor F       PELINDOR_TIME_FACTOR      how many times faster recorded sources play
//   --network STATE       PELINDOR_NETWORK          wifi (default), cellular or none
//   --online on|off       PELINDOR_ONLINE           start the online-services client (on)
//   --snapshots DIR       PELINDOR_SNAPSHOTS        write pictures of the screen there
//   --snapshot-interval S PELINDOR_SNAPSHOT_INTERVAL seconds between pictures (10)
//   --run-time S          PELINDOR_RUN_TIME         end after S seconds (0: when interrupted)
//   --web-port N          PELINDOR_WEB_PORT         the web-transfer page (8080)
//   --webdav-port N       PELINDOR_WEBDAV_PORT      WebDAV (9090)
//   --sync-port N         PELINDOR_SYNC_PORT        desktop synchronisation (21777)
//   --sync-loopback       PELINDOR_SYNC_LOOPBACK=1  serve desktop sync on 127.0.0.1 from the start
//   --demo-pilot          PELINDOR_DEMO_PILOT=1     a pilot keeps the time log of the flight flown, then ends
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/reachability/Reachability.h"
#include "platform/ui/UIDeviceProfile.h"

struct LaunchOptions {
    std::string home, resources;
    UIDeviceProfile device = UIDeviceProfile::tablet();
    std::string location, motion;
    double timeFactor = 1;
    NetworkStatus network = ReachableViaWiFi;
    bool online = true;
    std::string snapshots;
    double snapshotInterval = 10;
    double runTime = 0;
    int webPort = 8080, webDAVPort = 9090, syncPort = 21777;
    bool syncOnLoopback = false;
    bool demoPilot = false;

    // The options of the arguments over those of the environment (`lookup`
    // gives a variable's value, or nothing); an error text names the first
    // option that does not read.
    static std::optional<LaunchOptions> parse(const std::vector<std::string>& arguments,
                                              const std::function<std::optional<std::string>(const char*)>& lookup,
                                              std::string* error);
    static std::string usage();
};
