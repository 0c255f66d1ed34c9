// Rows of comma-separated numbers, as the scripted sensor sources are
// written: blank lines, "#" comments and a first line naming the columns
// ("time,…") are passed over; every other line is one row.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

class NumberRows {
public:
    struct Row {
        std::size_t line;  // from 1
        std::vector<double> values;
        // Every field a whole finite number (an empty one is not).
        bool readable;
    };

    static void forEach(std::string_view text, const std::function<void(const Row&)>& visit);
};
