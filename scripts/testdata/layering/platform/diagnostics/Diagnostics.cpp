#include "platform/diagnostics/Diagnostics.h"

#include "platform/foundation/NSString.h"
#include "platform/posix/FileDescriptor.h"
