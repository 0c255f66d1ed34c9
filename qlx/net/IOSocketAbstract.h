// IOSocketAbstract, a driver over one IPv4 socket: time-limited connect,
// read and write, a listening mode whose thread accepts connections, and the
// DNS-SD publication of a listening socket. IOSocketTCP and IOSocketUDP fix
// the socket kind.
//
// Life of a socket: created (no descriptor) -> setAddress (descriptor and
// address block; a UDP socket is also bound) -> connect (connected) or listen
// (listening, accept thread running) -> close (no descriptor, no address; a
// new setAddress is needed before reuse). An accepted client starts connected
// and has no thread of its own.
//
// A stream socket reads ahead: one receive takes what has arrived (up to
// kReadAheadLength bytes) and later reads are served from it first, so that
// reading a line byte by byte costs no system call per byte. What was read
// ahead is the reading thread's, like the read itself.
//
// Threads: one thread at a time reads, and one writes; any thread may close,
// which wakes a read or write in progress (it then fails) and waits for it to
// leave the descriptor. Closing a listening socket stops its accept thread at
// once (the loop also looks at its stop flag at least every 2 seconds).
// Observers of "NEW_CLIENT_CONNECTED_NOTIFICATION" run on the accept thread
// and hold up every later client while they run: they must not read from
// the client without a time limit, nor close the listening socket.
//
// Failures are results (false, null, a short count); a read or write that
// meets a closed peer or an error closes the socket, so isConnected turns
// false. A read that times out leaves the socket open; a write that times
// out closes it.
#pragma once

#include <netinet/in.h>

#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "platform/dnssd/DNSSD.h"
#include "platform/dnssd/DNSSDTXTRecord.h"
#include "platform/posix/FileDescriptor.h"
#include "qlx/net/IODriverAbstract.h"

class BaseBuffer;
class BaseDictionary;
class BaseString;
class MDnsWrapper;

class IOSocketAbstract : public IODriverAbstract {
public:
    IOSocketAbstract();
    // Closes the socket and withdraws its publication.
    ~IOSocketAbstract() override;

    // Stops the accept thread, shuts the descriptor down and closes it, and
    // frees the address block; then the driver's close. True when neither
    // connected nor listening afterwards.
    [[nodiscard]] bool close() override;
    // Resolves the address and connects, within connectTimeout seconds when
    // it is positive (a negative limit fails). Any failed attempt closes the
    // descriptor. The socket's lock is held throughout, so a close from
    // another thread waits for the attempt to end.
    [[nodiscard]] bool connect() override;
    // Binds to the address, listens (with the system's largest backlog, so
    // that a burst of connections does not wait for the clients to try
    // again), publishes the service when
    // options are set (its result does not count) and starts the accept thread.
    [[nodiscard]] bool listen() override;
    void acceptLoop() override;
    // Connected, and bytes were read ahead or a zero-time wait finds the
    // descriptor readable.
    bool hasDataAvailable() override;
    // Reads until count bytes arrived. Each wait for data lasts at most
    // `timeout` seconds, so a slow but steady peer is not cut off; a wait
    // that times out ends the read with the socket left open. count becomes
    // the bytes read; true when at least one was.
    [[nodiscard]] bool readWithTimeout(void* destination, uint32_t& count, int32_t timeout) override;
    // The same, returning after the first receive that brought bytes.
    [[nodiscard]] bool readAvailableWithTimeout(void* destination, uint32_t& count, int32_t timeout) override;
    // Writes every byte, each wait for room lasting at most `timeout`
    // seconds. False at once when not connected; any other failure closes
    // the socket. A vanished peer makes it fail, never raises the
    // broken-pipe signal.
    [[nodiscard]] bool writeWithTimeout(const void* source, uint32_t count, int32_t timeout) override;
    // The file's bytes go from the file to the socket inside the system
    // (sendfile), as writeWithTimeout would send them; a file that cannot be
    // sent that way is read and written in blocks.
    [[nodiscard]] bool writeFileWithTimeout(int file, int64_t offset, int64_t& count, int32_t timeout) override;

    // Publication options ("MDNS_SERVICE_TYPE", "MDNS_SERVICE_NAME",
    // "SOCKET_TXT_RECORD_ENTRIES") and the client limit (0: none); retained.
    // Ignored while listening.
    virtual void setOptions(BaseDictionary* options, uint32_t clientLimit);
    // "_tcp" or "_udp"; null here.
    virtual const char* serviceProtocol() const;
    // Stores the host (null: any address) and port, and creates the socket
    // when there is no descriptor or no address block.
    virtual void setAddress(const char* host, uint16_t port);
    // Makes the descriptor and the address block; false here.
    [[nodiscard]] virtual bool createSocket();
    // Fills the address block: the host by name lookup, else as dotted IPv4
    // text, else false; without a host, any address. The port in network order.
    [[nodiscard]] virtual bool resolveAddress();

    // The dotted IPv4 text of the address block (an accepted client's: its
    // peer), a new pool-owned string; null without an address.
    BaseString* peerAddress() const override;
    // The port the descriptor is bound to (the one the system chose for
    // port 0); 0 without a bound descriptor.
    uint16_t localPort() const;
    // setAddress, then connect.
    [[nodiscard]] bool connectTo(const char* host, uint16_t port);
    // Sets the buffer's length to count and fills it (readFully).
    [[nodiscard]] bool readExactly(BaseBuffer* buffer, uint32_t count);
    // Empties the buffer, then reads one byte at a time until it ends with
    // the delimiter (which stays in it). Timeout 0 reads each byte without
    // limit, any other timeout is the limit of each byte's wait. (Hides the
    // stream's readUntil, whose third argument is a length limit.)
    [[nodiscard]] bool readUntil(const char* delimiter, BaseBuffer* buffer, int32_t timeout);
    // The same, false once the buffer holds `limit` bytes without ending
    // with the delimiter.
    [[nodiscard]] bool readUntilWithLimit(const char* delimiter, BaseBuffer* buffer, int32_t timeout, uint32_t limit);

    // Announces the listening socket as the service its options describe:
    // type "_<type>.<protocol>.", the options' name and TXT entries, the
    // bound port. False without a protocol, type or name, or when the
    // registration fails.
    [[nodiscard]] bool publishService();
    // Withdraws the announcement; true.
    bool unpublishService();

    // Writing to a connection the peer has closed then fails instead of
    // ending the process (the broken-pipe signal is ignored process-wide).
    static void ignoreBrokenPipe();

    // Bytes one receive of a stream socket may read ahead.
    static constexpr uint32_t kReadAheadLength = 16384;

protected:
    // Wakes the accept loop so that a stop does not wait for its 2 seconds.
    void willStop() override;

    // For createSocket: takes the new descriptor and allocates a zero-filled
    // address block.
    void adoptDescriptor(int descriptor);
    // The address for binding or connecting, from the host and port.
    [[nodiscard]] bool addressFromHost(sockaddr_in& address) const;

    // Closes the descriptor once no read or write uses it.
    void dropDescriptor();
    // Whether a descriptor is held; safe while another thread closes it.
    bool holdsDescriptor() const;
    // Waits until the descriptor reports one of the events, at most timeout
    // seconds (kNoTimeLimit: without limit). The events reported; 0 when the
    // time ran out, -1 when the wait failed.
    static int waitForDescriptor(int descriptor, short events, int32_t timeout);
    // Waits for room to send; false when the time ran out, the wait failed
    // or the socket reports an error instead.
    [[nodiscard]] static bool waitForRoom(int descriptor, int32_t timeout);

    // Reads are served from a block of bytes read ahead (stream sockets).
    bool readsAhead_ = false;

    // Guards the descriptor and the address against close; held by close
    // and by each pass of the accept loop.
    std::recursive_mutex socketLock_;
    FileDescriptor descriptor_;
    // Held shared by reads and writes while they use the descriptor, and
    // exclusively to close it, so that a descriptor is never closed (and its
    // number reused) under a reader.
    mutable std::shared_mutex ioLock_;

private:
    // An accepted connection: the descriptor, the peer's address, connected.
    void adoptConnection(int descriptor, const sockaddr_in& peer, socklen_t length);

    std::optional<std::string> host_;
    uint16_t port_ = 0;
    std::unique_ptr<sockaddr_in> address_;
    socklen_t addressLength_ = 0;
    // readWithTimeout, or with `whole` false readAvailableWithTimeout.
    [[nodiscard]] bool receive(void* destination, uint32_t& count, int32_t timeout, bool whole);
    // Moves bytes read ahead to the destination; the number moved.
    uint32_t takeReadAhead(char* destination, uint32_t count);

    // Bytes read ahead: [readAheadStart_, readAheadEnd_) of the block.
    std::unique_ptr<char[]> readAhead_;
    uint32_t readAheadStart_ = 0;
    uint32_t readAheadEnd_ = 0;
    // Readable when the accept loop is to look at its stop flag.
    FileDescriptor wake_;

    BaseDictionary* options_ = nullptr;
    uint32_t clientLimit_ = 0;

    DNSSDRef registration_ = nullptr;
    DNSSDTXTRecord txtRecord_;
    MDnsWrapper* wrapper_ = nullptr;
};
