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

#include <source_location>

#ifdef NDEBUG
inline void assertMainThread(std::source_location = std::source_location::current()) noexcept {}
#else
void assertMainThread(std::source_location where = std::source_location::current()) noexcept;
#endif
