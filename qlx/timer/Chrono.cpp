/*
 * Empty definitions: the names and the message are ignored.
 */
#include "qlx/timer/Chrono.h"

void Chrono::startMesure(const char*) {}

void Chrono::stopMesure(const char*, const char*) {}
