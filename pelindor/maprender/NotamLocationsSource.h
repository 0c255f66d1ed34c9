// NotamLocationsSource: what the NOTAM drawing asks of the NOTAM store: the
// locations whose box overlaps a box. The store (pelindor/briefing) stands
// above the renderer, so it registers itself here when it is made.
#pragma once

#include "qlx/core/BaseObject.h"

class BaseArray;

class NotamLocationsSource : public BaseObject {
public:
    // Rows with "min_lat", "max_lat", "min_lon", "max_lon"; with the time
    // flag only those valid soon. Pool-owned.
    virtual BaseArray* getNotamLocationsInBox(double minLongitude, double minLatitude, double maxLongitude,
                                              double maxLatitude, bool timeFlag) = 0;

    // The registered store (borrowed), null before one registers.
    static NotamLocationsSource* shared();
    // Keeps the store (retained) and hands it to the NOTAM drawing.
    static void setShared(NotamLocationsSource* source);
};
