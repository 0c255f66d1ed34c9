// The values that describe the device to the online services. Each returns
// a string the caller does not own: a shared constant or a new string owned
// by the current pool.
#pragma once

class BaseString;

// "mobile"
BaseString* getDevicePlatform();
// "ios"
BaseString* getDeviceSoftwarePlatform();
// The operating system's version text.
BaseString* getDeviceSoftwareVersion();
// "Apple"
BaseString* getDeviceManufacturer();
// The hardware model ("hw.machine"); empty when it cannot be read.
BaseString* getDeviceModel();
// The device's user-visible name.
BaseString* getDeviceName();
// The bundle's "CFBundleVersion"; empty when it has none.
BaseString* getDeviceAppVersion();
