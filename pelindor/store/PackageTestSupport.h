// Package files for the tests of the store (header only, not part of the
// library): a header dictionary and an array of file items, written with the
// base serializer; the file items by hand, so that a test can give them any
// name and folder, and a listing of what lies in a folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/ShellCommand.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/serializer/BaseSerializer.h"
#include "qlx/testing/BaseStringText.h"

class PackageWriter {
public:
    PackageWriter(const std::string& main, const std::string& sub)
        : header_(dictionary({{"main_package", main}, {"sub_package", sub}}))
    {
    }

    // A file item: "fa_ctx" (left out when empty), "fa_name", "fa_size",
    // then the content.
    void addFile(const std::string& context, const std::string& name, const std::string& content)
    {
        items_.push_back(fileItem(context, name, content));
    }
    // The header, then the array of file items.
    std::string bytes() const { return header_ + array(items_); }

    static std::string fileItem(const std::string& context, const std::string& name, const std::string& content)
    {
        BaseAutoreleasePool pool;
        auto* attributes = new (0) BaseDictionary();
        attributes->setObjectForCStringKey(baseString(std::string_view(name)), "fa_name");
        if (!context.empty())
            attributes->setObjectForCStringKey(baseString(std::string_view(context)), "fa_ctx");
        attributes->setObjectForCStringKey(new (0) BaseNumber(static_cast<long long>(content.size())), "fa_size");
        return std::string("\x02\x00", 2) + encoded(attributes) + content;
    }
    // A dictionary of texts, as the serializer writes it.
    static std::string dictionary(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        BaseAutoreleasePool pool;
        auto* values = new (0) BaseDictionary();
        for (const auto& [key, value] : entries)
            values->setObjectForCStringKey(baseString(std::string_view(value)), key.c_str());
        return encoded(values);
    }
    // An array item around items already written.
    static std::string array(const std::vector<std::string>& items)
    {
        std::string bytes = std::string("\x14\x00", 2) + compactInteger(items.size());
        for (const std::string& item : items)
            bytes += item;
        return bytes;
    }

private:
    static std::string encoded(BaseObject* object)
    {
        auto* buffer = new (0) BaseBuffer();
        if (!BaseSerializer::writeObjectToStream(object, buffer))
            return "<refused>";
        return textOf(buffer);
    }
    // The format's compact integer of a count: up to 63 in one byte, else
    // the low three bits, the byte count less one and the rest behind.
    static std::string compactInteger(uint64_t value)
    {
        if (value < 64)
            return std::string(1, static_cast<char>(value));
        std::string rest;
        for (uint64_t high = value >> 3; high; high >>= 8)
            rest += static_cast<char>(high & 0xFF);
        return static_cast<char>(0x40 | (rest.size() - 1) << 3 | (value & 7)) + rest;
    }

    std::string header_;
    std::vector<std::string> items_;
};

// Every entry below the folder, as paths relative to it, hidden ones included.
inline std::set<std::string> treeBelow(const std::string& folder)
{
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        paths.insert(std::filesystem::relative(entry.path(), folder).string());
    return paths;
}

// The file's MD5 as md5sum, an outside check, prints it: lower-case hex.
inline std::string md5sum(const std::string& file)
{
    return ShellCommand::outputOf("md5sum '" + file + "'").substr(0, 32);
}
