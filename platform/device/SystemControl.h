#pragma once

#include <cstddef>

// The system control values of the device, read by name in the way of the
// BSD call: with `value` null, `*length` receives the size the value needs;
// otherwise the value is copied into `value`, which holds `*length` bytes,
// and `*length` becomes its size. Setting values is not supported.
//
// Names: "hw.machine", the hardware's model text with its terminating NUL
// (the kernel's machine name, "x86_64" say); "hw.physmem" and "hw.usermem",
// the physical memory and the memory left to programs (what the kernel counts
// as available), in bytes as 64-bit integers, so that no size wraps; and
// "hw.pagesize", the page size in bytes as a 32-bit integer.
//
// 0 on success; -1 with errno ENOENT for an unknown name, ENOMEM when the
// block is too small, EPERM when asked to set a value, EINVAL for a null
// length.
int sysctlbyname(const char* name, void* value, std::size_t* length, const void* newValue, std::size_t newLength);
