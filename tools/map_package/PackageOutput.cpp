#include "tools/map_package/PackageOutput.h"

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "tools/map_package/HpkWriter.h"

namespace {

// Header values as the base library's objects, owned by the open pool.
BaseObject* headerObject(const PackagePlan::Value& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return new (0) BaseString(text->c_str());
    if (const auto* number = std::get_if<double>(&value))
        return new (0) BaseNumber(*number);
    auto* array = new (0) BaseArray();
    for (int code : std::get<std::vector<int>>(value))
        array->addObject(new (0) BaseNumber(code));
    return array;
}

HpkWriter::IndexMode writerMode(int indexMode)
{
    switch (indexMode) {
    case 1:
        return HpkWriter::IndexMode::binary;
    case 2:
        return HpkWriter::IndexMode::sideFile;
    default:
        return HpkWriter::IndexMode::none;
    }
}

}  // namespace

bool PackageOutput::write(const PackagePlan& plan, const std::string& folder, std::string& error)
{
    BaseAutoreleasePool pool;
    HpkWriter writer;
    for (const auto& [key, value] : plan.header)
        writer.header()->setObjectForCStringKey(headerObject(value), key.c_str());
    for (const PackagePlan::File& file : plan.files) {
        if (!writer.addFile(file.path(), std::string(file.bytes.begin(), file.bytes.end()))) {
            error = plan.fileName + ": the stored path " + file.path() + " is refused";
            return false;
        }
    }
    if (!writer.write(folder + "/" + plan.fileName, writerMode(plan.indexMode))) {
        error = plan.fileName + ": " + writer.error();
        return false;
    }
    return true;
}
