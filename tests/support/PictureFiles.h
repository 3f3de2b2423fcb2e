// Hand-made picture files and small helpers for the format tests.
#pragma once

#include "TempDir.h"

#include <cstdint>
#include <vector>

// An 18-byte TARGA header followed by nothing.
inline Bytes tgaHeader(unsigned type, unsigned width, unsigned height, unsigned depth = 24, unsigned idLength = 0,
                       unsigned mapType = 0, unsigned mapLength = 0, unsigned mapEntrySize = 0, unsigned descriptor = 0)
{
    Bytes b;
    b.u8(idLength)
        .u8(mapType)
        .u8(type)
        .u16(0)
        .u16(mapLength)
        .u8(mapEntrySize)
        .u16(0)
        .u16(0)
        .u16(width)
        .u16(height)
        .u8(depth)
        .u8(descriptor);
    return b;
}

// BITMAPFILEHEADER and BITMAPINFOHEADER.
inline Bytes bmpHeaders(std::int32_t width, std::int32_t height, unsigned bitCount, unsigned compression = 0,
                        std::uint32_t offBits = 54, std::uint32_t clrUsed = 0, std::uint32_t infoSize = 40)
{
    Bytes b;
    b.u16(0x4D42).u32(0).u16(0).u16(0).u32(offBits);
    b.u32(infoSize)
        .u32(static_cast<std::uint32_t>(width))
        .u32(static_cast<std::uint32_t>(height))
        .u16(1)
        .u16(bitCount)
        .u32(compression)
        .u32(0)
        .u32(2835)
        .u32(2835)
        .u32(clrUsed)
        .u32(0);
    return b;
}

// Pixels of a test pattern: 3 · width bytes per row, rows bottom row first.
inline std::vector<std::uint8_t> patternRows(int width, int height)
{
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(3 * width * height));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return rows;
}
