#include "qlx/thread/BaseThread.h"
