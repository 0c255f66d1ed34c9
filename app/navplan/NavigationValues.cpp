#include "app/navplan/NavigationValues.h"

NavigationValues* NavigationValues::sharedController()
{
    static NavigationValues* const shared = keptForever(new NavigationValues);
    return shared;
}
