#include "Statement.h"
#include "sqlite3.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
