#include "qlx/crypto/BaseMD5.h"
#include "platform/foundation/NSStringNormalization.h"
#include "platform/foundation/NSData.h"
#include "platform/diagnostics/Diagnostics.h"
