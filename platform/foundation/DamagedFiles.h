// What happens to a file of the application's own that cannot be read (a
// damaged logbook, waypoint database or settings file): it is kept beside,
// under a dated name ("logbook.sql" becomes
// "logbook-damaged-2026-03-01-101500.sql", the date in UTC), so nothing of it
// is lost and the next start does not stumble on it again; the caller then
// starts afresh. A line goes to Diagnostics, and a notice waits for the
// pilot until a presenter shows it: each notice is handed over once.
// Thread-safe.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class DamagedFiles {
public:
    struct Notice {
        std::string what;    // the file's role, as the pilot knows it ("logbook")
        std::string keptAs;  // where the damaged file now is
    };
    using Presenter = std::function<void(const Notice&)>;

    // Moves `path` to its dated name beside it and reports it under `area`.
    // The new path; empty when the file could not be moved (reported too),
    // and then no notice waits.
    static std::string setAside(const std::string& path, const std::string& what, std::string_view area);
    // Hands every waiting notice, and each later one, to `presenter` (on the
    // thread that set the file aside). An empty presenter keeps them waiting.
    static void setPresenter(Presenter presenter);
};
