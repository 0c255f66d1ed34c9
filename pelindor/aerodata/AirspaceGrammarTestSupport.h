// Feeds lines to an airspace grammar as the import driver does (numbered
// from 1, each with its line break) and gives back the items or the reason
// of the parse error.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "pelindor/aerodata/AirspaceItem.h"

struct ParsedAirspaces {
    std::vector<AirspaceItem> items;
    std::string failure;
};

template <class Parser>
ParsedAirspaces parseAirspaceLines(std::initializer_list<std::string> lines, const char* lineBreak = "\r\n")
{
    Parser parser;
    int number = 0;
    for (const std::string& line : lines) {
        parser.setCurrentLine(++number);
        if (!parser.parseLine(line + lineBreak))
            return {{}, parser.failureReason()};
    }
    parser.finishFile();
    return {parser.allItems(), {}};
}
