#include "pelindor/services/Service.h"
