#include "BmpImage.h"

#include "ImageException.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr WORD signatureBM = 0x4D42;
constexpr std::uint64_t headersSize = 14 + 40;
// Rows are read and written in pieces of about this size.
constexpr std::size_t chunkBytes = 1 << 20;

int fillOf(std::int64_t rowBytes)
{
    return static_cast<int>((4 - rowBytes % 4) % 4);
}

// Entries the file's palette holds: a depth's full table, or fewer when the
// header says so.
int paletteEntriesOf(WORD bitCount, DWORD clrUsed)
{
    int full = 0;
    switch (bitCount) {
    case 1: return 2;
    case 4: full = 16; break;
    case 8: full = 256; break;
    default: return 0;
    }
    return (clrUsed >= 1 && clrUsed < static_cast<DWORD>(full)) ? static_cast<int>(clrUsed) : full;
}

} // namespace

void BmpImage::Read(CArchive& ar)
{
    WORD bfType, bfReserved1, bfReserved2;
    DWORD bfSize, bfOffBits;
    ar >> bfType >> bfSize >> bfReserved1 >> bfReserved2 >> bfOffBits;
    if (bfType != signatureBM)
        ThrowImageException(ImageException::unsupportedFormat);

    BITMAPINFOHEADER bi;
    ar >> bi.biSize >> bi.biWidth >> bi.biHeight >> bi.biPlanes >> bi.biBitCount >> bi.biCompression
       >> bi.biSizeImage >> bi.biXPelsPerMeter >> bi.biYPelsPerMeter >> bi.biClrUsed >> bi.biClrImportant;
    // Other header versions, top-down rows and empty pictures are not read.
    if (bi.biSize != 40 || bi.biWidth <= 0 || bi.biHeight <= 0)
        ThrowImageException(ImageException::unsupportedVariant);

    const int entries = paletteEntriesOf(bi.biBitCount, bi.biClrUsed);
    std::vector<BYTE> filePalette(4 * static_cast<std::size_t>(entries));
    ReadExact(ar, filePalette.data(), filePalette.size());

    // The rows start at bfOffBits when that leaves room for the palette;
    // otherwise right after the palette.
    const std::uint64_t afterPalette = headersSize + filePalette.size();
    if (bfOffBits > afterPalette)
        SkipExact(ar, bfOffBits - afterPalette);

    xPelsPerMeter = bi.biXPelsPerMeter;
    yPelsPerMeter = bi.biYPelsPerMeter;

    const auto w = static_cast<std::uint32_t>(bi.biWidth);
    const auto h = static_cast<std::uint32_t>(bi.biHeight);
    if (bi.biBitCount == 24 && bi.biCompression == BI_RGB)
        Create24(w, h);
    else if (bi.biBitCount == 8 && (bi.biCompression == BI_RGB || bi.biCompression == BI_RLE8))
        Create8(w, h);
    else if (bi.biBitCount == 4 && bi.biCompression == BI_RGB)
        Create4(w, h);
    else
        ThrowImageException(ImageException::unsupportedVariant);

    // Entries the file does not give stay black.
    for (int i = 0; i < std::min(entries, paletteSize); ++i)
        std::memcpy(palette.get() + 4 * i, filePalette.data() + 4 * i, 3);

    if (bi.biCompression == BI_RLE8)
        DecodeRle8(ar);
    else
        ReadRows(ar);
}

void BmpImage::ReadRows(CArchive& ar)
{
    const int fill = fillOf(rowBytes);
    if (fill == 0) {
        // The file's rows are the packed rows: one read for all of them.
        ReadExact(ar, bits.get(), GetBitsSize());
        return;
    }
    const auto rb = static_cast<std::size_t>(rowBytes);
    const std::size_t fileRow = rb + static_cast<std::size_t>(fill);
    std::uint8_t* row = bits.get();
    if (fileRow > chunkBytes) {
        // Wide rows go straight into place: no buffer sized by the header
        // before the file has shown it holds that much.
        for (std::uint32_t y = 0; y < height; ++y, row += rb) {
            ReadExact(ar, row, rb);
            SkipExact(ar, static_cast<std::uint64_t>(fill));
        }
        return;
    }
    // Rows of a few kilobytes each would cost a system call apiece: read
    // many at once and drop their fill here.
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, chunkBytes / fileRow);
    std::vector<BYTE> chunk(rowsPerChunk * fileRow);
    for (std::uint32_t y = 0; y < height;) {
        const std::size_t rows = std::min<std::size_t>(rowsPerChunk, height - y);
        ReadExact(ar, chunk.data(), rows * fileRow);
        for (std::size_t i = 0; i < rows; ++i, row += rb)
            std::memcpy(row, chunk.data() + i * fileRow, rb);
        y += static_cast<std::uint32_t>(rows);
    }
}

void BmpImage::DecodeRle8(CArchive& ar)
{
    // Runs, absolute blocks and deltas that would reach past the last pixel
    // are cut off there.
    const std::uint64_t size = GetBitsSize();
    const auto rb = static_cast<std::uint64_t>(rowBytes);
    std::uint8_t* out = bits.get();
    std::uint64_t pos = 0;
    BYTE block[256];
    while (pos < size) {
        BYTE n;
        ar >> n;
        if (n >= 1) {
            BYTE v;
            ar >> v;
            std::memset(out + pos, v, std::min<std::uint64_t>(n, size - pos));
            pos += n;
            continue;
        }
        BYTE e;
        ar >> e;
        if (e == 0) {
            pos += (rb - pos % rb) % rb;
        } else if (e == 1) {
            break;
        } else if (e == 2) {
            BYTE dx, dy;
            ar >> dx >> dy;
            pos += dx + static_cast<std::uint64_t>(dy) * rb;
        } else {
            ReadExact(ar, block, e + (e & 1u));
            std::memcpy(out + pos, block, std::min<std::uint64_t>(e, size - pos));
            pos += e;
        }
    }
}

void BmpImage::Write(CArchive& ar, int flags, const JpegSaveOptions*)
{
    if (bitsPerPixel != 24 || (flags & 1))
        ThrowImageException(ImageException::unsupportedVariant);
    const int fill = fillOf(rowBytes);
    const auto imageSize = static_cast<DWORD>((rowBytes + fill) * height);
    ar << signatureBM << static_cast<DWORD>(imageSize + headersSize) << WORD(0) << WORD(0)
       << static_cast<DWORD>(headersSize);
    ar << DWORD(40) << static_cast<LONG>(width) << static_cast<LONG>(height) << WORD(1)
       << static_cast<WORD>(bitsPerPixel) << BI_RGB << imageSize << static_cast<LONG>(xPelsPerMeter)
       << static_cast<LONG>(yPelsPerMeter) << DWORD(0) << DWORD(0);
    if (fill == 0) {
        WriteAll(ar, bits.get(), GetBitsSize());
        return;
    }
    const auto rb = static_cast<std::size_t>(rowBytes);
    const std::size_t fileRow = rb + static_cast<std::size_t>(fill);
    // As in ReadRows: many rows, fill added, per write.
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, chunkBytes / fileRow);
    std::vector<BYTE> chunk(rowsPerChunk * fileRow, 0);
    const std::uint8_t* row = bits.get();
    for (std::uint32_t y = 0; y < height;) {
        const std::size_t rows = std::min<std::size_t>(rowsPerChunk, height - y);
        for (std::size_t i = 0; i < rows; ++i, row += rb)
            std::memcpy(chunk.data() + i * fileRow, row, rb);
        WriteAll(ar, chunk.data(), rows * fileRow);
        y += static_cast<std::uint32_t>(rows);
    }
}
