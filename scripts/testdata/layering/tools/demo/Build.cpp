#include "pelindor/aerodata/Zone.h"
#include "app/shell/Shell.h"
