#include "qlx/formats/FormatsTestSupport.h"
