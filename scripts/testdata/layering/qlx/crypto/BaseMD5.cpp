#include "qlx/files/BaseFile.h"
