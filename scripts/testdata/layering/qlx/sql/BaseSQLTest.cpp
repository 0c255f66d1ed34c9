#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/keychain/SecItem.h"
