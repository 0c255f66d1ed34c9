/*
 * Keeps published services as files in a per-user folder and reads them back as entries. A
 * publisher calls prepare, then publish, which sweeps files of ended processes, writes a temporary
 * file and commits it under its final name; withdraw unlinks that file. Readers list the folder,
 * pick names by suffix and pid, and decode what they can. The process-wide state is the folder
 * override, guarded by a mutex, and an atomic publication counter.
 */
#include "platform/dnssd/DNSSDRegistry.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/posix/AtomicFileWriter.h"
#include "platform/posix/DirectoryHandle.h"
#include "platform/posix/FileDescriptor.h"

namespace {

// Entries hold at most a 65535-byte TXT record and a few short fields.
constexpr off_t kMaximumEntrySize = 70000;

std::mutex& folderLock()
{
    static std::mutex lock;
    return lock;
}

std::string& folderOverride()
{
    static std::string folder;
    return folder;
}

// Tells apart the files of one process; the pid in the name tells apart those of different
// processes.
std::atomic<unsigned> publicationSequence {0};

// The publishing pid of a registry file name "<pid>-<sequence>.<suffix>",
// 0 for any other name.
pid_t pidOfFileName(const std::string& name, const char* suffix)
{
    // The first dash ends the pid: "4242-00000007.svc" gives 4242. A name that starts with a dash
    // leaves no digits to parse and gives 0, so the result is never negative.
    const std::size_t dash = name.find('-');
    const std::string ending = std::string(".") + suffix;
    if (dash == std::string::npos || name.size() <= ending.size() ||
        name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
        return 0;
    pid_t pid = 0;
    auto [stop, error] = std::from_chars(name.data(), name.data() + dash, pid);
    // The parse must stop exactly at the dash, which refuses "12x-00000000.svc".
    return error == std::errc() && stop == name.data() + dash ? pid : 0;
}

std::vector<std::string> fileNames(const std::string& folder)
{
    std::vector<std::string> names = DirectoryHandle::open(folder).entryNames();
    // The zero-padded sequence makes text order match publication order within a process, up to
    // 99999999; a ninth digit would sort out of turn.
    std::sort(names.begin(), names.end());
    return names;
}

bool readEntryFile(const std::string& path, std::string& text)
{
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO without a writer from
    // blocking the open. The type and size are then checked on the open descriptor, so they
    // describe the very file that is read.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat status;
    if (!file.isValid() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > kMaximumEntrySize)
        return false;
    text.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = read(file.get(), text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file before the size fstat gave means the file shrank, so the partial text is
        // refused.
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

void removeStaleFiles(const std::string& folder)
{
    for (const std::string& name : fileNames(folder)) {
        pid_t pid = pidOfFileName(name, "svc");
        if (!pid)
            pid = pidOfFileName(name, "tmp");
        // A pid of 0 marks a name that is not the registry's, and such files are left alone.
        if (pid && !DNSSDRegistry::isProcessAlive(pid))
            unlink((folder + "/" + name).c_str());
    }
}

}  // namespace

void DNSSDRegistry::setFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(folderLock());
    folderOverride() = folder;
}

std::string DNSSDRegistry::folder()
{
    {
        std::lock_guard<std::mutex> guard(folderLock());
        if (!folderOverride().empty())
            return folderOverride();
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative path would depend on the working directory, so processes could end up with
    // different folders.
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/pelindor-dnssd";
    return "/tmp/pelindor-dnssd-" + std::to_string(getuid());
}

bool DNSSDRegistry::prepare(const std::string& folder)
{
    // An existing name is accepted here and judged below. Just the last path component is created,
    // so a missing parent fails.
    if (folder.empty() || (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST))
        return false;
    // A shared parent such as /tmp lets anyone create the name first.
    struct stat status;
    // lstat does not follow a link, so a link to a good folder is refused too. Mode 0770 fails
    // because 0770 & 077 leaves 070.
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & 077) == 0;
}

std::string DNSSDRegistry::publish(const std::string& folder, const DNSSDEntry& entry)
{
    removeStaleFiles(folder);
    char stem[64];
    // fetch_add returns the old value, so process 4242 starts with "/4242-00000000".
    std::snprintf(stem, sizeof stem, "/%d-%08u", static_cast<int>(getpid()), publicationSequence.fetch_add(1));
    const std::string temporary = folder + stem + ".tmp";
    const std::string path = folder + stem + ".svc";

    // Browsers read only ".svc" names, so they never see half an entry.
    AtomicFileWriter file(path, AtomicFileWriter::Permissions::forNewFile(0600), temporary);
    const std::string text = entry.encode();
    return file.write(text.data(), text.size()) && file.commit() ? path : std::string();
}

void DNSSDRegistry::withdraw(const std::string& path)
{
    if (!path.empty())
        unlink(path.c_str());
}

std::vector<DNSSDEntry> DNSSDRegistry::liveEntries(const std::string& folder)
{
    std::vector<DNSSDEntry> entries;
    for (const std::string& name : fileNames(folder)) {
        if (!pidOfFileName(name, "svc"))
            continue;
        std::string text;
        if (!readEntryFile(folder + "/" + name, text))
            continue;
        std::optional<DNSSDEntry> entry = DNSSDEntry::decode(text);
        // Liveness is judged by the pid inside the entry; the pid in the file name serves to
        // select the file here and to sweep it in removeStaleFiles.
        if (entry && isProcessAlive(entry->pid))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

bool DNSSDRegistry::isProcessAlive(pid_t pid)
{
    // Signal 0 tests for existence without sending anything, and EPERM means the process exists
    // but may not be signalled. Zero and negative pids are ruled out first because kill takes them
    // as process groups.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}
