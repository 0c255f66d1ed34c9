// IOSocketTCP, an IPv4 stream socket (see IOSocketAbstract).
#pragma once

#include "qlx/net/IOSocketAbstract.h"

class IOSocketTCP : public IOSocketAbstract {
public:
    // A new IOSocketTCP for an accepted connection, owned by the caller.
    IOSocketTCP* newSocket() override;
    // "_tcp".
    const char* serviceProtocol() const override;
    // A stream socket that reuses local addresses, with 512 KiB send and
    // receive buffers, and a zero-filled address block.
    bool createSocket() override;
};
