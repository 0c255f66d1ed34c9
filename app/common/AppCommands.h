// AppCommands: what a screen asks of the areas it does not include (the
// sensor hub, the map, the documents' servers, the application itself),
// as commands that start-up fills in. An empty command is an action the
// screen leaves out: its row shows "Off" or nothing, its button does nothing.
// Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Ref.h"

class POISelectorOwner;
class UIViewController;

struct AppCommands {
    // ---- the sensor hub ------------------------------------------------------------
    // The sensors re-read their unit settings.
    std::function<void()> updateUnits;
    // The slip ball's zero from the device lying flat.
    std::function<void()> calibrateSlipball;
    // The sensors' part of the issue report.
    std::function<std::string()> sensorsReport;

    // ---- the map ---------------------------------------------------------------------
    // The map, once made, searches its nearby waypoints again (the runway
    // filter has changed); it never makes the map.
    std::function<void()> findNearbyWaypoints;

    // ---- the waypoint selector ----------------------------------------------------------
    // The selector, presented modally (animated) by the presenter, which it is
    // dismissed from when it closes; the chosen record goes to the owner.
    std::function<void(POISelectorOwner& owner, UIViewController& presenter)> presentWaypointSelector;

    // ---- the web-transfer and desktop-synchronisation servers ------------------------
    std::function<void()> startWebServer;
    std::function<void()> stopServer;
    std::function<std::string()> serverAddress;
    std::function<std::string()> DAVAddress;
    // The desktop-synchronisation server follows its switch.
    std::function<void(bool)> setDesktopSyncEnabled;

    // ---- the documents and the application ---------------------------------------------
    // The documents index is emptied before a factory reset.
    std::function<void()> resetDocumentsDatabase;
    // Ends the process through the application (std::exit when empty).
    std::function<void(int)> exitProcess;

    // ---- screens of other areas, to push ------------------------------------------------
    // A new audio-effects screen.
    std::function<Ref<UIViewController>()> audioSettingsController;
    // The runway filter's picker (the shared one).
    std::function<Ref<UIViewController>()> runwayFilterController;
    // The aircraft list, where the default aircraft is chosen.
    std::function<Ref<UIViewController>()> aircraftListController;
    // The weather reports (METAR and TAF) of a station, by its identifier.
    std::function<Ref<UIViewController>(const std::string& stationId)> weatherDetailsController;

    // ---- documents to show ----------------------------------------------------------------
    // A document shown by the application, the others of its list offered beside it.
    std::function<void(const std::string& path, std::vector<std::string> otherPaths)> displayDocument;
};
