#pragma once

#include <cstddef>
#include <cstdint>

// A bit cursor over a byte buffer, least significant bit first. Reading past
// the end of the buffer gives 0 bits and marks the cursor as overrun.
class CQRBits
{
public:
    void Attach(const uint8_t* buffer, size_t size);

    int ReadBit();
    // The i-th bit read becomes bit i of the result; bits past the 32nd only advance.
    uint32_t ReadBits(int n);
    int BytesUsed() const;
    bool Overrun() const { return m_overrun; }
    uint64_t Position() const { return m_position; }

private:
    const uint8_t* m_buffer = nullptr;
    size_t m_size = 0;
    uint64_t m_position = 0;
    bool m_overrun = false;
};
