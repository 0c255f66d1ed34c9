#include "platform/codec/Base64.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/foundation/NSData.h"
