#include "pelindor/maprender/Cell.h"

#include "pelindor/aerodata/Zone.h"
