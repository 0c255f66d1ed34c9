// A generated ticketing catalogue, the large document of the common JSON
// benchmarks in shape: tables of names keyed by numeric ids, a table of
// events, and a long list of performances, each with its prices and its seat
// categories of areas; many small objects, long arrays of integers, many
// nulls, a few texts with accented letters. The argument is the number of
// performances (about 2 KB of compact JSON each).
//
// Built once as a nlohmann::json tree (integers stay integers), then turned
// into each side's own tree outside the timed runs.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

namespace catalogue {

inline nlohmann::json nameTable(long long firstId, int count, const char* stem)
{
    nlohmann::json table = nlohmann::json::object();
    for (int i = 0; i < count; ++i)
        table[std::to_string(firstId + i * 14)] = std::string(stem) + " " + std::to_string(i + 1);
    return table;
}

inline nlohmann::json document(int performances)
{
    const int events = performances * 3 / 4 + 1;
    const long long firstEvent = 138586341;
    const long long firstArea = 205705993;
    const long long firstSeatCategory = 338937235;
    const long long firstAudience = 337100890;
    const long long firstSubTopic = 337184263;

    nlohmann::json root;
    root["areaNames"] = nameTable(firstArea, 17, "Arrière-scène central");
    root["audienceSubCategoryNames"] = nameTable(firstAudience, 1, "Abonné");
    root["blockNames"] = nlohmann::json::object();
    root["seatCategoryNames"] = nameTable(firstSeatCategory, 64, "Catégorie");
    root["subTopicNames"] = nameTable(firstSubTopic, 19, "Musique de chambre");
    root["subjectNames"] = nlohmann::json::object();
    root["topicNames"] = nameTable(107888604, 4, "Genre");
    root["venueNames"] = {{"PLEYEL_PLEYEL", "Salle Pleyel"}};

    nlohmann::json topicSubTopics = nlohmann::json::object();
    for (int t = 0; t < 4; ++t) {
        nlohmann::json subTopics = nlohmann::json::array();
        for (int s = 0; s < 5; ++s)
            subTopics.push_back(firstSubTopic + (t * 5 + s) * 14);
        topicSubTopics[std::to_string(107888604 + t * 14)] = subTopics;
    }
    root["topicSubTopics"] = topicSubTopics;

    nlohmann::json eventTable = nlohmann::json::object();
    for (int e = 0; e < events; ++e) {
        long long id = firstEvent + e * 7;
        nlohmann::json subTopicIds = nlohmann::json::array();
        for (int s = 0; s < 2 + e % 3; ++s)
            subTopicIds.push_back(firstSubTopic + ((e + s) % 19) * 14);
        nlohmann::json topicIds = nlohmann::json::array();
        for (int t = 0; t < 1 + e % 2; ++t)
            topicIds.push_back(107888604 + ((e + t) % 4) * 14);
        eventTable[std::to_string(id)] = {
            {"description", nullptr},
            {"id", id},
            {"logo", e % 4 ? nlohmann::json("/images/UE0AAAAACEKo6QAAAAZDSVRN") : nlohmann::json(nullptr)},
            {"name", "Orchestre symphonique, concert " + std::to_string(e + 1)},
            {"subTopicIds", subTopicIds},
            {"subjectCode", nullptr},
            {"subtitle", nullptr},
            {"topicIds", topicIds},
        };
    }
    root["events"] = eventTable;

    nlohmann::json performanceList = nlohmann::json::array();
    for (int p = 0; p < performances; ++p) {
        nlohmann::json prices = nlohmann::json::array();
        nlohmann::json seatCategories = nlohmann::json::array();
        for (int c = 0; c < 3 + p % 4; ++c) {
            long long seatCategory = firstSeatCategory + ((p + c) % 64) * 14;
            prices.push_back({{"amount", 90250 - c * 9500 + (p % 7) * 250},
                              {"audienceSubCategoryId", firstAudience},
                              {"seatCategoryId", seatCategory}});
            nlohmann::json areas = nlohmann::json::array();
            for (int a = 0; a < 4 + (p + c) % 9; ++a)
                areas.push_back({{"areaId", firstArea + ((c * 5 + a) % 17) * 14}, {"blockIds", nlohmann::json::array()}});
            seatCategories.push_back({{"areas", areas}, {"seatCategoryId", seatCategory}});
        }
        performanceList.push_back({
            {"eventId", firstEvent + (p % events) * 7},
            {"id", 339887544 + p * 3},
            {"logo", p % 3 ? nlohmann::json(nullptr) : nlohmann::json("/images/UE0AAAAACEKo6QAAAAZDSVRN")},
            {"name", nullptr},
            {"prices", prices},
            {"seatCategories", seatCategories},
            {"seatMapImage", nullptr},
            {"start", 1372701600000LL + p * 86400000LL},
            {"venueCode", "PLEYEL_PLEYEL"},
        });
    }
    root["performances"] = performanceList;
    return root;
}

// The keys of one tree: one string per key text, as the JSON reader and the
// code's key constants share them.
class KeyTable {
public:
    KeyTable() = default;
    KeyTable(const KeyTable&) = delete;
    KeyTable& operator=(const KeyTable&) = delete;
    ~KeyTable()
    {
        for (auto& [text, key] : keys_)
            BaseObject::release(key);
    }

    BaseString* key(const std::string& text)
    {
        BaseString*& key = keys_[text];
        if (!key)
            key = new BaseString(text.data(), static_cast<int>(text.size()));
        return key;
    }

private:
    std::unordered_map<std::string, BaseString*> keys_;
};

inline BaseObject* newProjectTree(const nlohmann::json& value, KeyTable& keys)
{
    switch (value.type()) {
    case nlohmann::json::value_t::object: {
        auto* dictionary = BaseDictionary::newWithBuckets(static_cast<uint32_t>(value.size()));
        for (const auto& [key, item] : value.items()) {
            BaseObject* element = newProjectTree(item, keys);
            dictionary->setObjectForKey(element, keys.key(key));
            BaseObject::release(element);
        }
        return dictionary;
    }
    case nlohmann::json::value_t::array: {
        auto* array = BaseArray::newWithSlots(static_cast<uint32_t>(value.size()));
        for (const auto& item : value) {
            BaseObject* element = newProjectTree(item, keys);
            array->addObject(element);
            BaseObject::release(element);
        }
        return array;
    }
    case nlohmann::json::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        return BaseString::newWithText(text.data(), static_cast<uint32_t>(text.size()));
    }
    case nlohmann::json::value_t::boolean: return new BaseNumber(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return new BaseNumber(value.get<long long>());
    case nlohmann::json::value_t::number_float: return new BaseNumber(value.get<double>());
    default: return BaseObject::retain(BaseNull::null());
    }
}

// The same document as the base library's values, each made as the readers
// make them (tables, slots and texts in their object's block): a new object
// owned by the caller; integers stay integer numbers.
inline BaseObject* newProjectTree(const nlohmann::json& value)
{
    KeyTable keys;
    return newProjectTree(value, keys);
}

}  // namespace catalogue
