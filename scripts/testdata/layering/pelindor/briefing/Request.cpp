#include "pelindor/aerodata/Zone.h"
#include "pelindor/flights/Route.h"
#include "pelindor/maprender/Cell.h"
