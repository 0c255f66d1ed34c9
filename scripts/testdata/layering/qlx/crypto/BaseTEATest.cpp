#include "qlx/files/FilesTestSupport.h"
#include "platform/foundation/ManualClock.h"
