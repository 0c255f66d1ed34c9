/*
 * Builds an exception that carries no state beyond its base object.
 */
#include "qlx/io/IOException.h"

IOException::IOException() : BaseObject() {}

IOException::~IOException() = default;
