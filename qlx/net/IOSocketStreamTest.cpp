// Reading ahead and sending files on stream sockets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOTestSupport.h"
#include "qlx/net/NetTestSupport.h"

namespace {

// The i / 1021 term shifts the pattern by one every 1021 bytes. With i * 7 alone it would repeat
// every 256 bytes, and a block lost or moved by such a distance could go unnoticed: bytes 0 and
// 1024 would both be 0, while here byte 1024 is 1.
std::string patterned(std::size_t length)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 1021);
    return bytes;
}

// A listener with one accepted client and the socket connected to it.
struct Pair {
    // The collector is built from the listener before anything connects. On any failure far stays
    // null, so checking far alone covers the whole setup.
    Pair() : clients(listener)
    {
        if (!listener)
            return;
        near = connectedSocket(listener->localPort());
        if (near && clients.waitForClients(1))
            far = clients.client(0);
    }
    // Must stay ahead of clients: members are initialised in the order they are declared, and the
    // collector needs a finished listener.
    ListeningSocket listener;
    ClientCollector clients;
    BaseRef<IOSocketTCP> near;
    IOSocketAbstract* far = nullptr;
};

TEST(IOSocketStream, BytesReadAheadComeOutInOrderWhateverTheReads)
{
    BaseAutoreleasePool pool;
    Pair pair;
    ASSERT_TRUE(pair.far);
    const std::string payload = patterned(300000);
    const std::string sent = "FIRST LINE\r\nsecond\r\n" + payload;
    // Writes from a second thread, so sending does not depend on all 300020 bytes fitting into the
    // socket buffers before the reading starts.
    std::thread writer([&] { pair.near->writeWithTimeout(sent.data(), static_cast<uint32_t>(sent.size()), 10); });

    // Lines a byte at a time, then reads of every size: short ones served
    // from what was read ahead, long ones straight from the socket.
    auto line = adoptRef(new BaseBuffer());
    ASSERT_TRUE(pair.far->readUntil("\r\n", line, 5));
    EXPECT_EQ(std::string(line->bytes(), line->length()), "FIRST LINE\r\n");
    ASSERT_TRUE(pair.far->readUntil("\r\n", line, 5));
    EXPECT_EQ(std::string(line->bytes(), line->length()), "second\r\n");
    std::string received;
    // These reads take 102880 bytes in total and leave 197120 for the loop after them. Small and
    // large sizes follow each other so that a read can begin with bytes left over from the one
    // before.
    for (uint32_t size : {1u, 7u, 100u, 16383u, 16384u, 70000u, 5u}) {
        std::string block(size, '\0');
        uint32_t count = size;
        ASSERT_TRUE(pair.far->readWithTimeout(block.data(), count, 5));
        ASSERT_EQ(count, size);
        received += block;
    }
    while (received.size() < payload.size()) {
        char block[4096];
        uint32_t count = sizeof block;
        // Returns with whatever has arrived, up to the block size, so count may be anything from 1
        // to 4096 and only that many bytes are appended.
        ASSERT_TRUE(pair.far->readAvailableWithTimeout(block, count, 5));
        ASSERT_GT(count, 0u);
        received.append(block, count);
    }
    writer.join();
    EXPECT_TRUE(received == payload);
    // Everything sent has been consumed, so neither the socket nor the bytes read ahead may still
    // claim to hold data.
    EXPECT_FALSE(pair.far->hasDataAvailable());

    // Bytes read ahead count as available.
    pair.near->writeWithTimeout("abc", 3, 5);
    char first;
    uint32_t one = 1;
    ASSERT_TRUE(pair.far->readWithTimeout(&first, one, 5));
    // Two of the three bytes are left. They may already have been taken off the socket, where
    // polling the descriptor alone would miss them.
    EXPECT_TRUE(pair.far->hasDataAvailable());
}

TEST(IOSocketStream, AFileIsSentWholeOrItsShortCountIsTold)
{
    BaseAutoreleasePool pool;
    TemporaryFolder folder;
    const std::string content = patterned(5 * 1024 * 1024 + 3);
    const std::string path = folder.file("content.bin");
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(out);
        std::fwrite(content.data(), 1, content.size(), out);
        // Closing flushes the stream, so the descriptor opened next sees the whole file.
        std::fclose(out);
    }
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);

    Pair pair;
    ASSERT_TRUE(pair.far);
    // From an offset, to a reader slower than the socket buffers.
    std::string received;
    std::thread reader([&] {
        // The pause lets the socket buffers fill up, so the sender has to wait for room and carry
        // on from where it stopped.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::string block(65536, '\0');
        while (received.size() < content.size() - 10) {
            uint32_t count = static_cast<uint32_t>(block.size());
            if (!pair.near->readAvailableWithTimeout(block.data(), count, 5))
                break;
            received.append(block.data(), count);
        }
    });
    // Goes in as the number of bytes to send and comes back as the number sent.
    int64_t count = static_cast<int64_t>(content.size()) - 10;
    EXPECT_TRUE(pair.far->writeFileWithTimeout(file, 10, count, 5));
    EXPECT_EQ(count, static_cast<int64_t>(content.size()) - 10);
    // Joined before the comparison, because the reader thread is still appending to received until
    // then.
    reader.join();
    EXPECT_TRUE(received == content.substr(10));

    // More than the file holds: what there was, false, and the connection
    // stays.
    count = 100;
    // Starts 40 bytes before the end of the file and asks for 100, so 40 are sent and reported.
    EXPECT_FALSE(pair.far->writeFileWithTimeout(file, static_cast<int64_t>(content.size()) - 40, count, 5));
    EXPECT_EQ(count, 40);
    EXPECT_TRUE(pair.far->isConnected());
    std::string tail(40, '\0');
    uint32_t got = 40;
    ASSERT_TRUE(pair.near->readWithTimeout(tail.data(), got, 5));
    EXPECT_EQ(tail, content.substr(content.size() - 40));

    // A vanished peer: false, and the socket closes.
    pair.near->close();
    // The file is over 5 MiB, far more than the buffers take in, so the send cannot finish before
    // the closed peer is noticed.
    count = static_cast<int64_t>(content.size());
    EXPECT_FALSE(pair.far->writeFileWithTimeout(file, 0, count, 5));
    EXPECT_FALSE(pair.far->isConnected());
    ::close(file);
}

}  // namespace
