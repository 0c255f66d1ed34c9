// The text of a NOTAM's validity periods as the waypoint card lists them.
#pragma once

#include <string>

// `json` is the NOTAM's "detailed_periods": an array of [start, end] pairs
// of seconds. One line per pair, "start - end" with each side as
// formatNotamDate writes it (a side beyond the distant past or future is
// open too), or "PERM" alone when both sides are open;
// entries that are no such pair are skipped, and anything but an array
// gives "".
std::string notamPeriodsText(const std::string& json);
