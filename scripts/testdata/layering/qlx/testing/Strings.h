#include "qlx/core/BaseString.h"
#include "platform/testing/TemporaryFolder.h"
#include "kit/ui/Cell.h"
