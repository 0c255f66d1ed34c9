#include "app/aircraft/ProfileTree.h"

#include <algorithm>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseDocument.h"

std::vector<std::string> ProfileTree::sortedKeys(BaseObject* dictionary)
{
    std::vector<std::string> keys;
    auto* entries = dynamic_cast<BaseDictionary*>(dictionary);
    if (!entries)
        return keys;
    BaseAutoreleasePool pool;
    BaseArray* names = entries->allKeys();
    for (uint32_t i = 0; i < names->count(); ++i)
        keys.emplace_back(static_cast<BaseString*>(names->objectAtIndex(i))->view());
    std::sort(keys.begin(), keys.end());
    return keys;
}

BaseObject* ProfileTree::valueAt(BaseObject* root, const std::string& keyPath)
{
    if (!root)
        return nullptr;
    auto* path = new BaseString(keyPath.data(), static_cast<int>(keyPath.size()));
    BaseObject* value = root->valueForKeyPath(path);
    BaseObject::release(path);
    return value;
}

bool ProfileTree::isBoolean(const BaseObject* value)
{
    const auto* number = dynamic_cast<const BaseNumber*>(value);
    return number && number->kind() == BaseNumber::kindBoolean;
}

bool ProfileTree::boolAt(BaseObject* root, const std::string& keyPath)
{
    const auto* number = dynamic_cast<const BaseNumber*>(valueAt(root, keyPath));
    return number && number->boolValue();
}

long ProfileTree::chosenIndex(BaseObject* root, const std::vector<std::string>& keyPaths)
{
    for (size_t i = 0; i < keyPaths.size(); ++i)
        if (boolAt(root, keyPaths[i]))
            return static_cast<long>(i);
    return -1;
}

void ProfileTree::writeSingleChoice(BaseDocument* document, const std::vector<std::string>& keyPaths, size_t chosen)
{
    for (size_t i = 0; i < keyPaths.size(); ++i) {
        auto* value = new BaseNumber(i == chosen);
        auto* path = new BaseString(keyPaths[i].data(), static_cast<int>(keyPaths[i].size()));
        (void)document->setValueForKeyPath(value, path, nullptr, 0);
        BaseObject::release(path);
        BaseObject::release(value);
    }
}

