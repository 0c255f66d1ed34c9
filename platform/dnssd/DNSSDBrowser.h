// DNSSDBrowser, the watch over the instances of one service type. Its socket
// turns readable when the registry folder changes and once a second besides,
// since a publisher that ended without withdrawing leaves no trace but its
// pid; each result compares the live instances with those last reported.
#pragma once

#include <string>
#include <vector>

#include "platform/dnssd/DNSSDService.h"

class DNSSDBrowser : public DNSSDService {
public:
    DNSSDBrowser(std::string folder, std::string type, std::string domain, DNSSDBrowseReply reply, void* context);

    DNSSDError open();
    int socket() const override { return events_.get(); }

protected:
    // One reply per instance that left, then one per instance that appeared,
    // since the last result (none when nothing changed).
    DNSSDError deliverResult() override;

private:
    void drainEvents();

    const std::string folder_;
    const std::string type_;
    const std::string domain_;
    const DNSSDBrowseReply reply_;
    void* const context_;
    FileDescriptor watch_;   // inotify on the folder
    FileDescriptor timer_;   // the periodic rescan
    FileDescriptor events_;  // epoll over both: the socket
    std::vector<std::string> reported_;
};
