#include "qlx/core/BaseString.h"
#include <string>
#include "platform/foundation/NSString.h"
#include "platform/posix/FileDescriptor.h"
#include "../../platform/foundation/NSString.h"
#include "platform/diagnostics/Diagnostics.h"
