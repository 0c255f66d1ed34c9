#include "platform/foundation/NSData.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/ui/UIView.h"
#include "app/shell/Shell.h"
