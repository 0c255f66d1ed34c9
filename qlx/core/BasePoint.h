// A point of the plane, a plain value record.
#pragma once

struct BasePoint {
    double x;
    double y;
};
