// AirspacesManagerGeoGrid: the airspace drawer the geo grid owns. It projects
// into the cell being drawn, draws a cell's airspaces with a clip margin of
// 10 points around the cell image, asks for a label card for every airspace
// it draws while labels are on ("MAKE_AIRSPACE_LABEL" through the event
// loop, handled on the main thread) and builds an airspace's outline in a
// cell's pixel space for the hit test.
//
// The current cell and context live in the drawer: drawing and path building
// run under drawingLock() (the cell's hit test takes it as well); the label
// requests are posted only once it is let go.
#pragma once

#include "pelindor/maprender/AirspacesManager.h"

class BaseArray;
class BaseDictionary;
class BaseOperation;
class GeoGridCell;

class AirspacesManagerGeoGrid : public AirspacesManager {
public:
    // Null takes the shared airspace cache.
    explicit AirspacesManagerGeoGrid(AirspacesCache* cache = nullptr);
    ~AirspacesManagerGeoGrid() override;

    // Draws the cell's airspaces into its image context (worker thread).
    virtual void drawInCell(GeoGridCell* cell, CGContextRef context, BaseOperation* operation);
    // A new pool-owned path of the polygon in the cell's pixel space.
    BaseDrawPath* pathInCell(GeoGridCell* cell, const BaseBuffer* polygon);
    // The outline of one airspace item in the cell's pixel space, pool-owned;
    // null when it has none.
    virtual BaseDrawPath* pathForAirspace(BaseDictionary* airspace, GeoGridCell* cell, CGContextRef context);
    BasePoint projectPoint(double latitude, double longitude) override;
    // "MAKE_AIRSPACE_LABEL": the card of the request's airspace.
    BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject* sender) override;

protected:
    // With the current cell; collects a label request per airspace drawn
    // while labels are on, for drawInCell to post.
    virtual void drawAirspaces(BaseOperation* operation, BaseArray* labelRequests);

private:
    GeoGridCell* cell_ = nullptr;
    CGContextRef context_ = nullptr;
};
