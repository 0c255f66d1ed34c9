#include "platform/ui/UIView.h"
