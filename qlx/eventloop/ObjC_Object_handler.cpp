/*
 * Passes the given platform object to a Ref fixed at construction.
 */
#include "qlx/eventloop/ObjC_Object_handler.h"

ObjC_Object_handler::ObjC_Object_handler(NSObject* object) : object_(object) {}

const char* ObjC_Object_handler::className() const
{
    return "ObjC_Object_handler";
}
