/*
 * Writes a line to standard output as given; fputs adds no line break.
 */
#include "platform/diagnostics/Diagnostics.h"

#include "platform/foundation/NSString.h"
#include "platform/posix/FileDescriptor.h"

void write(const char* line) { std::fputs(line, stdout); }
