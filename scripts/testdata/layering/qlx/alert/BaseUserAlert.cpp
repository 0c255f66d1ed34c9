#include "platform/ui/UIAlertView.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIView.h"
