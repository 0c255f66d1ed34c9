#include "qlx/eventloop/BaseEventLoop.h"
