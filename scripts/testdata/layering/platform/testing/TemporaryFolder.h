#include "platform/posix/FileDescriptor.h"
