// DNSSDRegistry, the folder through which the processes of one user publish
// and discover services on this machine. Nothing leaves the machine: there
// is no multicast and no daemon, only one file per published service.
//
// A publication is the file "<pid>-<sequence>.svc", written under a
// temporary name and renamed into place, so readers never see half an entry;
// it is removed when the service is withdrawn. An entry whose process has
// ended (it crashed, or was killed) is stale: readers skip it and the next
// publication removes it.
//
// The folder is, in order: the one set with setFolder (tests use a folder of
// their own), "$XDG_RUNTIME_DIR/pelindor-dnssd", or "/tmp/pelindor-dnssd-<uid>".
// It must be a real folder (not a link) of the current user with no access
// for others; anything else makes publication and discovery fail.
#pragma once

#include <string>
#include <vector>

#include "platform/dnssd/DNSSDEntry.h"

class DNSSDRegistry {
public:
    // Replaces the folder for this process (inherited by forked children);
    // the empty text returns to the default.
    static void setFolder(const std::string& folder);
    static std::string folder();

    // Creates the folder (mode 0700) when missing; true when it passes the
    // ownership and mode check above.
    static bool prepare(const std::string& folder);

    // Writes the entry as a new publication; the path of its file, or the
    // empty text when it could not be written. Removes stale files first.
    static std::string publish(const std::string& folder, const DNSSDEntry& entry);
    // Removes a publication's file.
    static void withdraw(const std::string& path);

    // The entries of live processes in file-name order (so each process's in
    // the order it published them); unreadable or malformed files are skipped.
    static std::vector<DNSSDEntry> liveEntries(const std::string& folder);

    static bool isProcessAlive(pid_t pid);
};
