/*
 * Builds the report texts afresh on each call and hands them out as NSData. The device and
 * settings reports copy a dictionary without its private entries and write it as property-list
 * text; the add-on report compares installed database files with the shipped ones. Memory and
 * sensor texts come from functions kept in one shared object, so their owners must install them
 * before those reports have content.
 */
#include "app/store/DeviceDiagnostic.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/store/AddonsInstaller.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/device/BaseDeviceIdentifier.h"
#include "qlx/document/BaseUserDefaults.h"

namespace {

struct Reports {
    std::function<std::string()> memory;
    std::function<std::string()> sensors;
};

// Setters and reports reach the same object through this reference. It is built on the first call,
// so it does not depend on the order in which other static objects are set up.
Reports& reports()
{
    // Never destroyed: installed once at start-up and asked until exit.
    static Reports& installed = *new Reports();
    return installed;
}

Ref<NSData> data(const std::string& text) { return NSData::dataWithBytes(text.data(), text.size()); }

// A dictionary that yields no text gives empty data, so callers get an attachment either way.
Ref<NSData> propertyListData(const BaseDictionary* dictionary)
{
    BaseString* text = dictionary->toString(BaseFormatQuotedPropertyList);
    return data(text ? std::string(text->view()) : std::string());
}

std::string lowerCase(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

void DeviceDiagnostic::setMemoryReport(std::function<std::string()> report) { reports().memory = std::move(report); }

void DeviceDiagnostic::setSensorsReport(std::function<std::string()> report)
{
    reports().sensors = std::move(report);
}

Ref<NSData> DeviceDiagnostic::deviceDiagnostic()
{
    BaseAutoreleasePool pool;
    auto* info = new (0) BaseDictionary();
    // The entries go into a dictionary of its own, so the removal below does not touch the one the
    // identifier hands out.
    info->addEntriesFromDictionary(BaseDeviceIdentifier::sharedIdentifier()->deviceInfo());
    // The settings cipher's key derives from the identifier.
    info->removeObjectForKey(&kDeviceInfoUniqueId);
    return propertyListData(info);
}

std::string DeviceDiagnostic::addonErrors()
{
    std::string errors;
    for (const AddonsInstaller::BuiltInDatabase& database : AddonsInstaller::builtInDatabases()) {
        std::error_code ignored;
        // The empty folder is tested first, as the joined path would otherwise start at the root.
        // A folder in the file's place, or a failed lookup, also counts as not installed.
        if (database.installedFolder.empty() ||
            !std::filesystem::is_regular_file(database.installedFolder + "/" + database.name, ignored))
            errors += "The " + database.what + " database is not installed.\n";
    }
    return errors;
}

std::string DeviceDiagnostic::addonWarnings()
{
    std::string warnings;
    for (const AddonsInstaller::BuiltInDatabase& database : AddonsInstaller::builtInDatabases()) {
        // addonErrors already reports this case and a missing file, so a database gets an error or
        // a warning but not both.
        if (database.installedFolder.empty())
            continue;
        const std::string installed = database.installedFolder + "/" + database.name;
        std::error_code ignored;
        if (std::filesystem::is_regular_file(installed, ignored) &&
            AddonsInstaller::bakeTimestamp(database.resourcePath) > AddonsInstaller::bakeTimestamp(installed))
            warnings += "The " + database.what + " database is older than the one shipped with the application.\n";
    }
    return warnings;
}

Ref<NSData> DeviceDiagnostic::addonsDiagnostic()
{
    const std::string errors = addonErrors();
    const std::string warnings = addonWarnings();
    return data((errors.empty() ? "No errors detected with user addons." : errors) +
                (warnings.empty() ? "No warnings detected with user addons." : warnings));
}

// Calling an empty std::function throws, hence the test before the call.
Ref<NSData> DeviceDiagnostic::memoryDiagnostic() { return data(reports().memory ? reports().memory() : ""); }

bool DeviceDiagnostic::isLeftOutOfSettings(const std::string& key)
{
    // rfind with position 0 matches only at the start, so "Xencrypted_" passes. The prefix is
    // case-sensitive, while "token" counts anywhere in any case, as in "OSD_TOKEN_key". Password
    // keys are not caught here; the export drops them.
    return key.rfind(kEncryptedSettingPrefix.cString(), 0) == 0 || lowerCase(key).find("token") != std::string::npos;
}

Ref<NSData> DeviceDiagnostic::settingsDiagnostic()
{
    BaseAutoreleasePool pool;
    BaseDictionary* exported = BaseUserDefaults::standardUserDefaults(1)->exportDictionary(1);
    auto* listed = new (0) BaseDictionary();
    for (BaseDictionary::ConstIterator it(exported); it; it.next())
        if (!isLeftOutOfSettings(std::string(it.key()->view())))
            listed->setObjectForKey(it.object(), it.key());
    return propertyListData(listed);
}

Ref<NSData> DeviceDiagnostic::sensorsDiagnostic() { return data(reports().sensors ? reports().sensors() : ""); }
