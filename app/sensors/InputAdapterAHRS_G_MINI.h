#pragma once

#include "app/sensors/InputAdapterClass.h"
#include "app/sensors/InputAdapterUDPSocket.h"
#include "pelindor/sensors/AttitudeModuleParser.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableViewCell.h"

// The attitude and air-data module on the aircraft's Wi-Fi: attitude and G,
// airspeed, pressure altitude and vertical speed, and a position when its GPS
// has a fix. It speaks TCP or UDP (setting "gmini_use_udp"); its address and
// ports are settings too, with the module's own as defaults.
class InputAdapterAHRS_G_MINI : public InputAdapterUDPSocket {
public:
    static constexpr char kUseUDPKey[] = "gmini_use_udp";
    static constexpr char kDisableAirspeedKey[] = "gmini_disable_airspeed";
    static constexpr char kAddressKey[] = "gmini_address";
    static constexpr char kTCPPortKey[] = "gmini_tcp_port";
    static constexpr char kUDPPortKey[] = "gmini_udp_port";
    static constexpr char kSecondUDPPortKey[] = "gmini_udp_second_port";
    static constexpr char kDefaultAddress[] = "169.254.1.1";
    static constexpr uint16_t kDefaultTCPPort = 2000;
    static constexpr uint16_t kDefaultUDPPort = 46400;
    static constexpr uint16_t kDefaultSecondUDPPort = 43211;

    static const InputAdapterClass& adapterClassObject();
    static Ref<InputAdapterAHRS_G_MINI> sharedAdapter();

    // Reads the settings.
    InputAdapterAHRS_G_MINI();

    // Sentences and frames, under the adapter's lock (the transport holds it).
    void parseMessage(const NSString* message) override;
    void parseData(const NSData* data) override;
    void resetValues() override;
    [[nodiscard]] bool updateManager(SensorsManager* manager) override;
    bool hasLocation() const override;

    bool disableSpeed() const noexcept { return disableSpeed_; }
    // Stores "gmini_disable_airspeed" (airspeed published only while false).
    void setDisableSpeed(bool disable);
    void setUseAirspeed(bool use);
    // Stores "gmini_use_udp" and picks the ports; the running connection
    // keeps its protocol until the next start.
    void registerProtocol(bool useUDP);
    // Its settings rows: "Use airspeed" (0) and "Use UDP" (1), made on the
    // main thread when first asked; each switch shows and writes its setting.
    int settingsCount() const override { return 2; }
    UITableViewCell* settingCellAtIndex(int index) const override;
    // The decoded values (a copy taken under the lock).
    AttitudeModuleParser::Readings readings() const;

protected:
    bool _startAdapter() override;

private:
    // Address, ports and switches from the user defaults.
    void readSettings();

    // A row with its label and a switch that calls `changed` with its state.
    Ref<UITableViewCell> makeSwitchCell(const char* label, void (InputAdapterAHRS_G_MINI::*changed)(bool)) const;

    std::atomic<bool> disableSpeed_ {false};
    // The settings rows, main thread only.
    mutable Ref<UITableViewCell> airspeedCell_;
    mutable Ref<UITableViewCell> protocolCell_;
    // Under the adapter's lock.
    AttitudeModuleParser module_;
};
