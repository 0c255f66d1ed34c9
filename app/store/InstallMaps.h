// InstallMaps: installs elevation and 3D packages that reach the device other
// than by download (the file-sharing folder), through the add-on installer.
#pragma once

class BaseDictionary;
class BaseString;

class InstallMaps {
public:
    // The package's header entries as texts, plus its "checksum"; pool-owned.
    static BaseDictionary* getMetaInformationForPackageAtPath(BaseString* path);
    // Unpack the package into the 3D packages or the elevation folder and
    // reload the 3D view or the elevation sampler; false when nothing was
    // installed. The package file stays where it is.
    static bool install3DAtPath(BaseString* path);
    static bool installDEMAtPath(BaseString* path);
};
