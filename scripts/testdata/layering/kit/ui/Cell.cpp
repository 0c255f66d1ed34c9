#include "qlx/core/BaseString.h"
#include "platform/ui/UIView.h"
#include "pelindor/aerodata/Zone.h"
#include "qlx/testing/Strings.h"
