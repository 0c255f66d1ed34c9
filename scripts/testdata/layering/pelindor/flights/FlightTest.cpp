#include "platform/testing/TemporaryFolder.h"
