/*
 * Supplies only the class name; the request work is inherited from HTTPRequestAbstract.
 */
#include "qlx/http/HTTPRequestWeb.h"

const char* HTTPRequestWeb::className() const
{
    return "HTTPRequestWeb";
}
