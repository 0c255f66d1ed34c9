#include "platform/codec/NumberRows.h"

#include <cmath>
#include <cstdlib>
#include <string>

void NumberRows::forEach(std::string_view text, const std::function<void(const Row&)>& visit)
{
    std::size_t line = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string row(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++line;
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (row.empty() || row[0] == '#' || (line == 1 && row.rfind("time,", 0) == 0))
            continue;
        Row parsed {line, {}, true};
        for (std::size_t at = 0;;) {
            const std::size_t comma = row.find(',', at);
            const std::string field = row.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            char* stop = nullptr;
            parsed.values.push_back(std::strtod(field.c_str(), &stop));
            parsed.readable = parsed.readable && !field.empty() && *stop == '\0' && std::isfinite(parsed.values.back());
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        visit(parsed);
    }
}
