#include "qlx/serializer/BaseSerializer.h"
