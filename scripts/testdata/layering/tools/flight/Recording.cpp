#include "app/sensors/FlightRecorder.h"
#include "app/sensors/SensorsManager.h"
