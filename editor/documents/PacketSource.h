// Run-length packets come a byte or three at a time; taking each through
// the archive costs more than decoding it. PacketSource reads the archive in
// large pieces instead. Nothing follows a picture's pixel data that another
// reader would want, so reading ahead past the last packet is harmless.
#pragma once

#include "afxexcept.h"
#include "afxfile.h"
#include "afxtypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

class PacketSource {
public:
    explicit PacketSource(CArchive& ar) : m_ar(ar) {}

    BYTE Byte()
    {
        if (m_cur == m_end)
            Refill();
        return m_buffer[m_cur++];
    }

    // The bytes read ahead and not yet taken, at least one (more are read
    // when none is left); Consume(n) takes the first n of them.
    const BYTE* Window(std::size_t& available)
    {
        if (m_cur == m_end)
            Refill();
        available = m_end - m_cur;
        return m_buffer + m_cur;
    }
    void Consume(std::size_t n) { m_cur += n; }

    void Take(std::uint8_t* out, std::uint64_t count)
    {
        while (count > 0) {
            if (m_cur == m_end)
                Refill();
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_end - m_cur));
            std::memcpy(out, m_buffer + m_cur, piece);
            m_cur += piece;
            out += piece;
            count -= piece;
        }
    }

private:
    void Refill()
    {
        m_cur = 0;
        m_end = m_ar.Read(m_buffer, sizeof m_buffer);
        if (m_end == 0)
            AfxThrowArchiveException(CArchiveException::endOfFile);
    }

    CArchive& m_ar;
    // 128 KB a read: half the system calls of 64 KB (2 % off the load of a
    // 56 MB file), and still well inside the processor's second-level cache.
    BYTE m_buffer[128 * 1024];
    std::size_t m_cur = 0;
    std::size_t m_end = 0;
};
