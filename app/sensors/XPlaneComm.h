#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "qlx/distant/DistantObjectDelegate.h"

class BaseObject;
class BaseString;
class DistantObjectsCenter;

// The connection to the simulator plug-in over the distant-object transport,
// and the last value of each reply key. Replies arrive on the connection's
// receive thread and are read on the sensors thread: both go through one
// lock, so a reader always takes one reply's values whole.
class XPlaneComm : public DistantObjectDelegate {
public:
    static constexpr char kUserAgent[] = "Quorvik Pelindor";
    // The password the plug-in expects, the MD5 digest in lower-case
    // hexadecimal; a password setting, so the store keeps it enciphered.
    static constexpr char kPasswordKey[] = "xplanePluginPassword";
    // The largest float: no vertical speed received yet.
    static constexpr double kNoValue = 3.4028234663852886e38;

    struct Values {
        double latitude = 0, longitude = 0, altitude = 0;
        double pressureAltitude = -1;
        double course = 0, speed = 0;
        double verticalSpeed = kNoValue;
        double airspeed = -1;
        double pitch = 0, roll = 0, yaw = 0, slip = 0;
        double accelerationZ = 0;
        // "tank1" … "engineRpm", fuel flow in US gallons of aviation gasoline an hour.
        double engine[12] = {};
    };

    // The setting of `settings` (a settings store, or any object answering
    // valueForKey), or the digest of the empty text every plug-in expects
    // unless told otherwise; pool-owned.
    static BaseString* loginPassword(BaseObject* settings);

    // Connects to host:port and logs in with the stored password; `onReply` runs (on the receive
    // thread) after each reply was taken in.
    XPlaneComm(const char* host, uint16_t port, std::function<void()> onReply);
    // Stops hearing the connection, then closes and lets it go.
    ~XPlaneComm() override;

    // Whether a connection exists and is still open.
    bool isConnected() const;
    // Sends one request for the current values.
    void requestData();
    Values values() const;

    void didReceiveObject(BaseObject* object, DistantObjectsCenter* center) override;
    void didConnect(DistantObjectsCenter* center) override;
    void centerDidClose(DistantObjectsCenter* center) override;

private:
    DistantObjectsCenter* center_ = nullptr;
    std::function<void()> onReply_;
    std::atomic<bool> closed_ {false};
    mutable std::mutex valuesLock_;
    Values values_;
};
