// PelindorDocuments: the documents index with the application's folders: the
// user's own document folders (registered at once) and the three watched
// approach-chart folders (the user's "Airport charts" and the installed
// visual and instrument chart packages), indexed in the background. A chart
// folder is named by an aerodrome identifier, looked up in the waypoint
// databases for its title, country and section letter.
//
// It follows "PATH_DID_CHANGE": a change inside a watched folder re-indexes
// the one chart folder that holds it, so files added or removed there reach
// the index at once.
#pragma once

#include "pelindor/navdocs/DocumentsDatasource.h"

class WaypointsLoader;

class PelindorDocuments : public DocumentsDatasource {
public:
    // The loader is borrowed; null takes the shared waypoint cache's.
    explicit PelindorDocuments(BaseString* databasePath, WaypointsLoader* loader = nullptr);
    ~PelindorDocuments() override;

    const char* className() const override;

    // "LFPG#2" → "LFPG": the aerodrome a chart folder's name stands for.
    static BaseString* aerodromeIdentifierFromFolderName(BaseString* name);
    // "Documents" of the user documents folder, and "Airport charts" in it.
    static BaseString* userDocumentsFolder();
    static BaseString* userApproachChartsFolder();

    // Registers the user folders now and queues the watched folders.
    void registerDefaultFolders();
    // The waypoint loader the aerodromes are looked up in.
    WaypointsLoader* loader() const { return loader_; }
    // The watched folders of the last registerDefaultFolders (empty before).
    BaseArray* watchedFolders() const { return watchedFolders_; }

    BaseObject* handleRequest(BaseString* name, BaseObject* object, BaseObject* info) override;
    void containerInfoForPath(BaseString* folder, BaseString** name, BaseString** details,
                              BaseString** section) override;
    void didIndexPath(BaseString* folder) override;

private:
    void pathDidChange(BaseString* changed);

    WaypointsLoader* loader_;
    BaseArray* columns_;
    BaseArray* watchedFolders_;
};
