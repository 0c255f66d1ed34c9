#include "pelindor/aerodata/Zone.h"
