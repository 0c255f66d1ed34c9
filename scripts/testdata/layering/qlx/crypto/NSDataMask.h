#include "platform/foundation/NSData.h"
