#include "platform/codec/Base64.h"
#include "platform/ui/UIView.h"
#include "qlx/core/BaseString.h"
