// Helpers of the documents index tests (header only, not part of the
// library): a device home with the index's folders and a waypoint database,
// PDF stand-ins, and the sqlite3 command-line tool that reads the index the
// way a person would.
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "pelindor/aerodata/WaypointsLoader.h"
#include "platform/testing/ShellCommand.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"

namespace docstest {

// True once the condition holds; false after ten seconds.
inline bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

inline bool sqliteToolInstalled() { return std::system("command -v sqlite3 >/dev/null 2>&1") == 0; }

// The rows of the query, one per line, columns joined by "|". The test's
// paths and SQL hold no single quote.
inline std::string sqlite(const std::string& database, const std::string& sql)
{
    return ShellCommand::outputOf("sqlite3 -readonly '" + database + "' '" + sql + "' 2>&1");
}

// A small file whose name ends as a PDF's does (its content is not read).
inline void touch(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "%PDF-1.4\n";
}

// A device home with the user's "Documents" folder, the two chart folders of
// the private folder, and a waypoint database of a few aerodromes.
class DocumentsHome {
public:
    DocumentsHome()
    {
        StoragePaths::setUserDocumentsPath(baseString(home.file("Documents")));
        StoragePaths::setPrivatePath(baseString(home.file("Private")));
        StoragePaths::setVisualApproachDocumentsPath(baseString(visualCharts()));
        StoragePaths::setInstrumentApproachDocumentsPath(baseString(instrumentCharts()));
        StoragePaths::setWaypointsPath(baseString(home.file("waypoints")));
        std::filesystem::create_directories(home.file("waypoints"));
        std::filesystem::create_directories(userCharts());
        std::filesystem::create_directories(home.file("Private"));
        {
            TestWaypointDatabase world(home.file("waypoints/world.db"));
            world.add({"LFPG", 1, 49.0, 2.5, false, "Paris Charles de Gaulle", "France"})
                .add({"LSGG", 1, 46.2, 6.1, false, "Genève", "Switzerland"})
                .add({"EPGD", 1, 54.4, 18.5, false, "Łódź Test", "Poland"});
        }
        loader = adoptRef(new WaypointsLoader(nullptr));
    }
    ~DocumentsHome()
    {
        StoragePaths::setUserDocumentsPath(nullptr);
        StoragePaths::setPrivatePath(nullptr);
        StoragePaths::setVisualApproachDocumentsPath(nullptr);
        StoragePaths::setInstrumentApproachDocumentsPath(nullptr);
        StoragePaths::setWaypointsPath(nullptr);
    }

    std::string userDocuments() const { return home.file("Documents/Documents"); }
    std::string userCharts() const { return userDocuments() + "/Airport charts"; }
    std::string visualCharts() const { return home.file("Private/app_charts"); }
    std::string instrumentCharts() const { return home.file("Private/app_charts_ifr"); }
    std::string database() const { return home.file("Private/files.db"); }

    BaseAutoreleasePool pool;
    TemporaryFolder home {"pelindor-documents"};
    BaseRef<WaypointsLoader> loader;
};

}  // namespace docstest
