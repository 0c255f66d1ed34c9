#include "qlx/operation/BaseOperation.h"
