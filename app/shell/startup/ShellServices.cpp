#include "app/shell/startup/ShellServices.h"

#include <utility>

#include "app/aircraft/AircraftInterfaceFiles.h"
#include "app/aircraft/AtcFormFieldValidator.h"
#include "app/documents/DataSharingController.h"
#include "app/documents/DocumentsBrowser.h"
#include "app/map/GPSView.h"
#include "app/sensors/AccelerationManager.h"
#include "app/sensors/AudioSettingsViewController.h"
#include "app/sensors/SensorsManager.h"
#include "app/shell/IdleTimerRefCount.h"
#include "app/shell/RunwayFilterController.h"
#include "app/shell/SettingsController.h"
#include "app/shell/root/ConfigurationController.h"
#include "app/store/DeviceDiagnostic.h"
#include "kit/communication/QueuedRequestsManager.h"
#include "platform/ui/UIApplication.h"

void ShellServices::install(std::function<void(bool enabled)> desktopSync)
{
    SettingsController::Services services;
    services.startWebServer = [] { DataSharingController::sharedController()->startWebServer(); };
    services.stopServer = [] { DataSharingController::sharedController()->stopServer(); };
    services.serverAddress = [] { return DataSharingController::sharedController()->serverAddress(); };
    services.DAVAddress = [] { return DataSharingController::sharedController()->DAVAddress(); };
    services.setDesktopSyncEnabled = std::move(desktopSync);
    services.calibrateSlipball = [] { AccelerationManager::sharedManager()->calibrate(); };
    services.audioSettingsController = [] { return Ref<UIViewController>(makeRef<AudioSettingsViewController>()); };
    services.updateUnits = [] { SensorsManager::sharedManager()->updateUnits(); };
    services.resetDocumentsDatabase = [] { ConfigurationController::documentsBrowser()->resetDatabase(); };
    // Through the application, so that the run's own exit handling counts.
    services.exitProcess = [](int status) { UIApplication::sharedApplication()->exitProcess(status); };
    SettingsController::setServices(std::move(services));

    // Only a map already made searches again; the filter alone never makes one.
    RunwayFilterController::setFilterChanged([] {
        if (GPSView* map = GPSView::sharedViewIfMade())
            map->findNearbyWaypoints();
    });
    // The screen stays awake while queued downloads run.
    QueuedRequestsManager::setKeepAwake({IdleTimerRefCount::addCoffeine, IdleTimerRefCount::addPills});
    // The form cells check flight-plan fields through the flight-plan document's own rules.
    static const AtcFormFieldValidator& fieldValidator = *new AtcFormFieldValidator();
    FormFieldValidator::setShared(&fieldValidator);
    // Every cell layout the screens load by name.
    AircraftInterfaceFiles::registerInterfaceFiles();
    DeviceDiagnostic::setSensorsReport([] { return SensorsManager::sharedManager()->sensorsToJSON(); });
}
