#pragma once

#include <condition_variable>
#include <mutex>

#include "app/sensors/InputAdapterAbstract.h"
#include "app/sensors/InputAdapterClass.h"
#include "app/sensors/XPlaneComm.h"
#include "qlx/net/MDNSDetector.h"

// The flight simulator running the companion plug-in, found by DNS-SD
// ("_pelin_gps._tcp", the last announcement), connected over the
// distant-object transport and asked for its values fifteen times a second:
// position, attitude and the engine. Off by default, like every simulator.
// Its own thread looks for the simulator, polls it, and looks again 3 s
// after a connection is lost; the waits are on the platform clock.
class InputAdapterXPlanePlugin : public InputAdapterAbstract {
public:
    static constexpr char kServiceType[] = "_pelin_gps._tcp";
    static constexpr double kRequestInterval = 1.0 / 15;
    static constexpr double kDiscoveryInterval = 3.0;

    static const InputAdapterClass& adapterClassObject();
    static Ref<InputAdapterXPlanePlugin> sharedAdapter();

    InputAdapterXPlanePlugin();
    ~InputAdapterXPlanePlugin() override;

    [[nodiscard]] bool updateManager(SensorsManager* manager) override;
    // One poll: a request on an open connection, else the connection let go.
    void getGPSData();
    void disconnectXPlaneBridge();
    // The connection object, or null (tests hand it replies).
    XPlaneComm* comm() const;
    bool isRunning() const noexcept { return running_; }

protected:
    bool _startAdapter() override;
    bool _stopAdapter() override;

private:
    void _start();
    // Waits on the platform clock, or until the adapter stops.
    void pause(double seconds);
    bool discoveredService(std::string& host, uint16_t& port);

    std::mutex detectorMutex_;
    Ref<MDNSDetector> detector_;
    // Under the adapter's lock.
    XPlaneComm* xplaneComm_ = nullptr;
    std::mutex pauseMutex_;
    std::condition_variable pause_;
    std::atomic<bool> running_ {false};
};
