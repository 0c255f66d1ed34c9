// The TCP ports on which the system's servers listen unless their owner
// gives another one (tests pass 0, so that the system chooses a free port).
#pragma once

#include <cstdint>

// The Wi-Fi web-transfer page.
constexpr uint16_t kWebPagePort = 8080;
// WebDAV over the documents folder.
constexpr uint16_t kWebDAVPort = 9090;
// Desktop synchronisation (distant objects).
constexpr uint16_t kSynchronisationPort = 21777;
