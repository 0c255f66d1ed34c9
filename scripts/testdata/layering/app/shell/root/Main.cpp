#include "app/map/PlanView.h"
