#include "terrain_engine/support/CQRBits.h"

#include <algorithm>

#include "terrain_engine/support/LittleEndian.h"

void CQRBits::Attach(const uint8_t* buffer, size_t size)
{
    m_buffer = buffer;
    m_size = buffer ? size : 0;
    m_position = 0;
    m_overrun = false;
}

int CQRBits::ReadBit()
{
    if (m_position >= static_cast<uint64_t>(m_size) * 8) {
        m_overrun = true;
        return 0;
    }
    int bit = (m_buffer[m_position / 8] >> (m_position % 8)) & 1;
    ++m_position;
    return bit;
}

uint32_t CQRBits::ReadBits(int n)
{
    uint32_t value = 0;
    if (n <= 0)
        return 0;
    if (m_position + static_cast<uint64_t>(n) > static_cast<uint64_t>(m_size) * 8) {
        // Runs past the end: bit by bit, so the overrun is marked where it happens.
        for (int i = 0; i < n; ++i) {
            uint32_t bit = static_cast<uint32_t>(ReadBit());
            if (i < 32)
                value |= bit << i;
        }
        return value;
    }
    const size_t at = static_cast<size_t>(m_position / 8);
    if (n <= 32 && m_size >= 8 && at <= m_size - 8) {
        // Eight bytes hold the field wherever it starts in its first byte.
        const uint64_t word = ReadU64(m_buffer + at);
        value = static_cast<uint32_t>((word >> (m_position % 8)) & ((uint64_t{1} << n) - 1));
        m_position += static_cast<uint64_t>(n);
        return value;
    }
    // A byte's worth of bits at a time.
    for (int got = 0; got < n;) {
        int shift = static_cast<int>(m_position % 8);
        int take = std::min(8 - shift, n - got);
        uint32_t bits = (static_cast<uint32_t>(m_buffer[m_position / 8]) >> shift) & ((1u << take) - 1);
        if (got < 32)
            value |= bits << got;
        got += take;
        m_position += static_cast<uint64_t>(take);
    }
    return value;
}

int CQRBits::BytesUsed() const
{
    return static_cast<int>(m_position / 8 + (m_position % 8 ? 1 : 0));
}
