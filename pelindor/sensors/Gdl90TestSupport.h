// GDL 90 frames for tests (header only): the CRC comes from python3's
// binascii.crc_hqx, not from the code under test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/ShellCommand.h"

namespace gdl90test {

// The frame CRCs of the messages as python3 computes them, in one run;
// nothing without python3. The GDL 90 register takes each byte in at the
// bottom, so its CRC is the usual CRC-CCITT (crc_hqx) of all but the last two
// bytes, xor those two.
inline std::optional<std::vector<uint16_t>> pythonCrcs(const std::vector<std::vector<uint8_t>>& messages)
{
    std::string command = "python3 -c \"import binascii,sys\n"
                          "for h in sys.argv[1:]:\n"
                          "  d=bytes.fromhex(h[1:]); d=b'\\0'*max(0,2-len(d))+d\n"
                          "  print(binascii.crc_hqx(d[:-2],0) ^ int.from_bytes(d[-2:],'big'))\"";
    char digits[3];
    for (const auto& message : messages) {
        command += " x";  // so an empty message is still an argument
        for (uint8_t byte : message) {
            std::snprintf(digits, sizeof digits, "%02x", byte);
            command += digits;
        }
    }
    command += " 2>/dev/null";
    const ShellCommand python = ShellCommand::run(command);
    std::vector<uint16_t> crcs;
    std::istringstream output(python.output);
    for (unsigned value = 0; output >> value;)
        crcs.push_back(static_cast<uint16_t>(value));
    if (!python.succeeded() || crcs.size() != messages.size())
        return std::nullopt;
    return crcs;
}

// python3 on the PATH (looked up without starting it: each start costs).
inline bool pythonAvailable()
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/python3";
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

struct Message {
    std::vector<uint8_t> bytes;
    // Xored into the CRC: a frame the reader must drop.
    uint16_t crcError = 0;
};

// Each message with its CRC (least significant byte first), stuffed and
// between flags.
inline std::vector<std::string> frames(const std::vector<Message>& messages)
{
    std::vector<std::vector<uint8_t>> bodies;
    for (const Message& message : messages)
        bodies.push_back(message.bytes);
    const std::vector<uint16_t> crcs = pythonCrcs(bodies).value();
    std::vector<std::string> out;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const uint16_t crc = crcs[i] ^ messages[i].crcError;
        std::vector<uint8_t> body = messages[i].bytes;
        body.push_back(static_cast<uint8_t>(crc & 0xFF));
        body.push_back(static_cast<uint8_t>(crc >> 8));
        std::string frame(1, '\x7E');
        for (uint8_t byte : body) {
            if (byte == 0x7E || byte == 0x7D) {
                frame.push_back('\x7D');
                frame.push_back(static_cast<char>(byte ^ 0x20));
            } else {
                frame.push_back(static_cast<char>(byte));
            }
        }
        frame.push_back('\x7E');
        out.push_back(frame);
    }
    return out;
}

inline std::vector<uint8_t> heartbeat(uint8_t status1, uint8_t status2, uint8_t low, uint8_t high)
{
    return {0x00, status1, status2, low, high, 0x00, 0x00};
}

// An ownship report of 28 bytes with the fields the reader takes.
inline std::vector<uint8_t> ownship(uint32_t latitude24, uint32_t longitude24, uint8_t categories,
                                    uint16_t horizontal12, uint16_t vertical12, uint8_t track)
{
    std::vector<uint8_t> m(28, 0);
    m[0] = 0x0A;
    m[5] = latitude24 >> 16, m[6] = latitude24 >> 8, m[7] = latitude24;
    m[8] = longitude24 >> 16, m[9] = longitude24 >> 8, m[10] = longitude24;
    m[13] = categories;
    m[14] = horizontal12 >> 4;
    m[15] = static_cast<uint8_t>(((horizontal12 & 0x0F) << 4) | ((vertical12 >> 8) & 0x0F));
    m[16] = vertical12 & 0xFF;
    m[17] = track;
    return m;
}

// The module's AHRS message: nine 16-bit words from byte 4 (roll, pitch,
// yaw, slip, unread, G, airspeed, pressure altitude, vertical speed).
inline std::vector<uint8_t> ahrs(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> m {0x4C, 0x45, 0x01, 0x01};
    for (uint16_t word : words) {
        m.push_back(static_cast<uint8_t>(word >> 8));
        m.push_back(static_cast<uint8_t>(word & 0xFF));
    }
    return m;
}

}  // namespace gdl90test

#define SKIP_WITHOUT_PYTHON()                                                                  \
    do {                                                                                       \
        if (!gdl90test::pythonAvailable())                                                     \
            GTEST_SKIP() << "python3 is not installed: the frame CRCs come from its binascii"; \
    } while (0)
