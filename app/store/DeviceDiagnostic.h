// DeviceDiagnostic: the five text attachments of the issue report the user
// sends from the settings screen, each built anew when asked (main thread).
// None of them carries a password, an enciphered setting, a token or the
// device's unique identifier: the settings cipher's key derives from that
// identifier, and the report leaves the device by mail.
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/Ref.h"

class DeviceDiagnostic {
public:
    // "Device.txt": the device description as quoted property-list text,
    // without "uniqueId".
    static Ref<NSData> deviceDiagnostic();
    // "Addons.txt": the check of the installed add-ons, errors then warnings
    // (each the fixed sentence when there is none).
    static Ref<NSData> addonsDiagnostic();
    // "Memory.txt": the memory report.
    static Ref<NSData> memoryDiagnostic();
    // "Settings.txt": the settings store's diagnostic listing (passwords left
    // out), also without "encrypted_" entries and tokens, as quoted
    // property-list text.
    static Ref<NSData> settingsDiagnostic();
    // "Sensors.txt": the current sensor values as JSON.
    static Ref<NSData> sensorsDiagnostic();

    // The errors and the warnings of the add-on check, one line each: a
    // built-in database that is not installed is an error; one whose
    // resource copy is newer than the installed one (an update not yet done)
    // a warning.
    static std::string addonErrors();
    static std::string addonWarnings();

    // The owners of the memory figures and of the sensor state, which live
    // above the store, install their reports (empty text until they do).
    static void setMemoryReport(std::function<std::string()> report);
    static void setSensorsReport(std::function<std::string()> report);

    // Whether a setting key is left out of "Settings.txt" besides passwords.
    static bool isLeftOutOfSettings(const std::string& key);
};
