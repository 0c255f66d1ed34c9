#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "app/sensors/InputAdapterSocket.h"
#include "pelindor/sensors/JSONPluginReply.h"
#include "qlx/net/MDNSDetector.h"

// A sensor server found by DNS-SD (the last announcement of its service
// type), asked for data fifteen times a second over TCP; its JSON replies
// end with an empty line. Discovery is its own reconnection: while started,
// it looks again 3 s after each connection ends or fails.
class InputAdapterJSONPlugin : public InputAdapterSocket {
public:
    static constexpr double kRequestInterval = 1.0 / 15;
    static constexpr double kDiscoveryInterval = 3.0;
    static constexpr char kRequest[] = "{\"cmd\"=\"getdata\"}\r\n\r\n";

    InputAdapterJSONPlugin(const InputAdapterClass& adapterClass, std::string mdnsServiceType);

    const std::string& mdnsServiceType() const noexcept { return mdnsServiceType_; }

    void parseMessage(const NSString* message) override;
    void resetValues() override;
    [[nodiscard]] bool updateManager(SensorsManager* manager) override;

    // Main thread: the polling timer.
    void startRequestData();
    void getGPSData();
    bool isPolling() const noexcept { return static_cast<bool>(requestGPSData_); }
    // The last values (a copy taken under the lock).
    JSONPluginReply::Values values() const;

protected:
    bool _startAdapter() override;
    bool _stopAdapter() override;
    // The discovery loop.
    void _start() override;
    // The discovery loop looks again instead.
    void scheduleReconnection() override {}
    // Which keys the replies use.
    virtual JSONPluginReply::Keys replyKeys() const { return JSONPluginReply::Keys::plugin; }

private:
    // The last announced service's host and port; false while none is listed.
    bool discoveredService(std::string& host, uint16_t& port);
    void stopPolling();

    const std::string mdnsServiceType_;
    std::mutex detectorMutex_;
    Ref<MDNSDetector> detector_;
    // Main thread only.
    Ref<NSTimer> requestGPSData_;
    // Wakes the discovery loop's pause when the adapter stops.
    std::mutex pauseMutex_;
    std::condition_variable pause_;
    // Under the adapter's lock. Speed and airspeed -1 until a reply has them;
    // the time stamp is the reply's, then the present time once published.
    JSONPluginReply::Values values_;
};
