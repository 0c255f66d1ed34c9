// assertMainThread, the debug-build check that the screen model is used on
// the main thread only. The main thread is the process's initial thread
// (NSThread::isMainThread): the one that runs main() and the main run loop,
// and the one on which tests build and drive their screens.
//
// The model's entry points call it (adding and removing views and layers,
// display and layout requests, layer property setters, the application
// object). On another thread it prints the entry point and aborts, so a test
// or a sanitizer run stops at the faulty call. Builds with NDEBUG leave it out.
#pragma once

// The caller's place comes from the compiler's builtins rather than
// std::source_location, which the fuzz build's clang cannot give with this
// standard library.
#ifdef NDEBUG
inline void assertMainThread(const char* = __builtin_FUNCTION(), const char* = __builtin_FILE(),
                             unsigned = __builtin_LINE()) noexcept
{
}
#else
void assertMainThread(const char* function = __builtin_FUNCTION(), const char* file = __builtin_FILE(),
                      unsigned line = __builtin_LINE()) noexcept;
#endif
