#include "pelindor/aerodata/Zone.h"
#include "qlx/testing/Strings.h"
