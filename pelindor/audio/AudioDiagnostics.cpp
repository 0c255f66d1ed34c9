#include "pelindor/audio/AudioDiagnostics.h"

#include <cstdarg>
#include <cstdio>

#include "platform/diagnostics/Diagnostics.h"

void AudioDiagnostics::error(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    Diagnostics::report(Diagnostics::Level::error, kArea, text);
}
