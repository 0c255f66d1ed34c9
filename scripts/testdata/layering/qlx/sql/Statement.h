  #  include "../core/BaseString.h"
#include "platform/keychain/SecItem.h"
