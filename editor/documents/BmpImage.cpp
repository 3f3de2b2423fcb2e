#include "BmpImage.h"

#include "ImageException.h"
#include "PacketSource.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr WORD kSignatureBM = 0x4D42;
// The headers the writer puts: the file header and the 40-byte info header.
constexpr std::uint64_t kHeadersSize = 14 + 40;
// Rows are read and written in pieces of about this size.
constexpr std::size_t kChunkBytes = 1 << 20;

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

// The info header sizes read: the 40-byte header and its later versions,
// which add the colour masks (52), an alpha mask (56), a colour space (108)
// and a colour profile (124) after its fields.
constexpr DWORD kInfoHeaderSizes[] = {40, 52, 56, 108, 124};
constexpr DWORD kSizeWithMasks = 52;
// The masks of 24-bit pixels stored as blue, green, red.
constexpr DWORD kPlainRedMask = 0x00FF0000, kPlainGreenMask = 0x0000FF00, kPlainBlueMask = 0x000000FF;

// The file header, the fields of the 40-byte info header, and the colour
// masks where the file has them.
struct BmpHeader {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1, bfReserved2;
    DWORD bfOffBits;
    BITMAPINFOHEADER info;
    // The bytes from the file's start to the palette.
    std::uint64_t headersSize;
    DWORD redMask = 0, greenMask = 0, blueMask = 0;
};

bool readableHeaderSize(DWORD size)
{
    return std::find(std::begin(kInfoHeaderSizes), std::end(kInfoHeaderSizes), size) != std::end(kInfoHeaderSizes);
}

// A file that does not start with "BM" is refused as soon as its first
// bytes show it, whatever length it has; so is an info header of a size
// not read, before anything after its fields is. The later headers' other
// fields are read past: a colour profile they name lies after them.
BmpHeader readBmpHeader(CArchive& ar)
{
    BmpHeader h;
    ar >> h.bfType >> h.bfSize >> h.bfReserved1 >> h.bfReserved2 >> h.bfOffBits;
    if (h.bfType != kSignatureBM)
        ThrowImageException(ImageException::unsupportedFormat);
    BITMAPINFOHEADER& bi = h.info;
    ar >> bi.biSize >> bi.biWidth >> bi.biHeight >> bi.biPlanes >> bi.biBitCount >> bi.biCompression >>
        bi.biSizeImage >> bi.biXPelsPerMeter >> bi.biYPelsPerMeter >> bi.biClrUsed >> bi.biClrImportant;
    if (!readableHeaderSize(bi.biSize))
        ThrowImageException(ImageException::unsupportedVariant);
    h.headersSize = 14 + static_cast<std::uint64_t>(bi.biSize);
    // After a 40-byte header the masks follow it when the pixels use them.
    if (bi.biSize >= kSizeWithMasks || bi.biCompression == BI_BITFIELDS) {
        ar >> h.redMask >> h.greenMask >> h.blueMask;
        if (bi.biSize < kSizeWithMasks)
            h.headersSize += kSizeWithMasks - bi.biSize;
        else
            SkipExact(ar, bi.biSize - kSizeWithMasks);
    }
    return h;
}

// Bit fields that place the colours where uncompressed 24-bit pixels have
// them are read as such pixels.
bool plainBitFields(const BmpHeader& h)
{
    return h.info.biBitCount == 24 && h.redMask == kPlainRedMask && h.greenMask == kPlainGreenMask &&
           h.blueMask == kPlainBlueMask;
}

bool readable(const BmpHeader& h)
{
    const BITMAPINFOHEADER& bi = h.info;
    switch (bi.biBitCount) {
    case 24: return bi.biCompression == BI_RGB || (bi.biCompression == BI_BITFIELDS && plainBitFields(h));
    case 4: return bi.biCompression == BI_RGB;
    case 8: return bi.biCompression == BI_RGB || bi.biCompression == BI_RLE8;
    default: return false;
    }
}

// Throws why the picture cannot be read: the format's exception for what
// the reader does not take (top-down rows, empty pictures, other depths,
// compressions and masks), the memory exception for a picture the system
// cannot hold. Nothing is reserved before it has passed.
void validateBmpHeader(const BmpHeader& h)
{
    const BITMAPINFOHEADER& bi = h.info;
    if (bi.biWidth <= 0 || bi.biHeight <= 0 || !readable(h))
        ThrowImageException(ImageException::unsupportedVariant);
    Image::CheckRoomToOpen(static_cast<std::uint32_t>(bi.biWidth), static_cast<std::uint32_t>(bi.biHeight),
                           bi.biBitCount);
}

// The escape codes that follow a zero count byte in RLE8 data; any higher
// value starts an absolute run of that many pixels.
enum Rle8Escape : BYTE { rle8EndOfLine = 0, rle8EndOfBitmap = 1, rle8Delta = 2 };

}  // namespace

void BmpImage::Read(CArchive& ar)
{
    const BmpHeader header = readBmpHeader(ar);
    validateBmpHeader(header);
    const BITMAPINFOHEADER& bi = header.info;

    const int entries = paletteEntriesOf(bi.biBitCount, bi.biClrUsed);
    BYTE filePalette[4 * 256];
    const std::uint64_t paletteBytes = 4 * static_cast<std::uint64_t>(entries);
    ReadExact(ar, filePalette, paletteBytes);

    // The rows start at bfOffBits when that leaves room for the palette;
    // otherwise right after the palette.
    const std::uint64_t afterPalette = header.headersSize + paletteBytes;
    if (header.bfOffBits > afterPalette)
        SkipExact(ar, header.bfOffBits - afterPalette);

    xPelsPerMeter = bi.biXPelsPerMeter;
    yPelsPerMeter = bi.biYPelsPerMeter;

    const auto w = static_cast<std::uint32_t>(bi.biWidth);
    const auto h = static_cast<std::uint32_t>(bi.biHeight);
    switch (bi.biBitCount) {
    case 24: Create24ToFill(w, h); break;
    case 8: Create8(w, h); break;
    default: Create4(w, h); break;
    }

    // Entries the file does not give stay black.
    for (int i = 0; i < std::min(entries, paletteSize); ++i)
        std::memcpy(palette.get() + 4 * i, filePalette + 4 * i, 3);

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
        ReadStoredRows(ar);
        return;
    }
    const auto rb = static_cast<std::size_t>(rowBytes);
    const std::size_t fileRow = rb + static_cast<std::size_t>(fill);
    std::uint8_t* row = bits.get();
    if (fileRow > kChunkBytes) {
        // Wide rows go straight into place: no buffer sized by the header
        // before the file has shown it holds that much.
        for (std::uint32_t y = 0; y < height; ++y, row += rb) {
            ReadExact(ar, row, rb);
            SkipExact(ar, static_cast<std::uint64_t>(fill));
            ReportRows(y + 1, false);
        }
        return;
    }
    // Rows of a few kilobytes each would cost a system call apiece: read
    // many at once and drop their fill here.
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, kChunkBytes / fileRow);
    std::vector<BYTE> chunk(rowsPerChunk * fileRow);
    for (std::uint32_t y = 0; y < height;) {
        const std::size_t rows = std::min<std::size_t>(rowsPerChunk, height - y);
        ReadExact(ar, chunk.data(), rows * fileRow);
        for (std::size_t i = 0; i < rows; ++i, row += rb)
            std::memcpy(row, chunk.data() + i * fileRow, rb);
        y += static_cast<std::uint32_t>(rows);
        ReportRows(y, false);
    }
}

void BmpImage::DecodeRle8(CArchive& ar)
{
    // A row ends at the picture's width: the pixels of a run or absolute
    // block beyond it are dropped and the position stays at the row's end,
    // so the end-of-line that follows starts the next row. Encoders that pad
    // each row to four bytes (ImageMagick among them) rely on that. Deltas
    // move the position as they say. Nothing is written past the last pixel.
    const std::uint64_t size = GetBitsSize();
    const auto rb = static_cast<std::uint64_t>(rowBytes);
    std::uint8_t* out = bits.get();
    std::uint64_t pos = 0;
    std::uint64_t x = 0;  // column of pos in its row, rb at the row's end
    // Pixels of a run of n that still fit in the row and the picture.
    const auto fitting = [&](std::uint64_t n) { return std::min({n, rb - x, size - pos}); };
    PacketSource in(ar);
    BYTE block[256];
    while (pos < size) {
        const BYTE n = in.Byte();
        if (n >= 1) {
            const BYTE v = in.Byte();
            const std::uint64_t kept = fitting(n);
            std::memset(out + pos, v, kept);
            pos += kept;
            x += kept;
            continue;
        }
        const BYTE e = in.Byte();
        if (e == rle8EndOfLine) {
            if (x != 0)
                pos += rb - x;
            x = 0;
            ReportRows(static_cast<std::uint32_t>(std::min(pos, size) / rb), false);
        } else if (e == rle8EndOfBitmap) {
            break;
        } else if (e == rle8Delta) {
            const BYTE dx = in.Byte();
            const BYTE dy = in.Byte();
            pos += dx + static_cast<std::uint64_t>(dy) * rb;
            x = pos % rb;
        } else {
            // An absolute block, padded to a whole number of words.
            in.Take(block, e + (e & 1u));
            const std::uint64_t kept = fitting(e);
            std::memcpy(out + pos, block, kept);
            pos += kept;
            x += kept;
        }
    }
    // Pixels the file skips or leaves out stay as created.
    ReportRows(height, false);
}

void BmpImage::Write(CArchive& ar, int flags, const JpegSaveOptions*)
{
    if (bitsPerPixel != 24 || (flags & 1))
        ThrowImageException(ImageException::unsupportedVariant);
    const int fill = fillOf(rowBytes);
    const auto imageSize = static_cast<DWORD>((rowBytes + fill) * height);
    ar << kSignatureBM << static_cast<DWORD>(imageSize + kHeadersSize) << WORD(0) << WORD(0)
       << static_cast<DWORD>(kHeadersSize);
    ar << DWORD(40) << static_cast<LONG>(width) << static_cast<LONG>(height) << WORD(1)
       << static_cast<WORD>(bitsPerPixel) << BI_RGB << imageSize << static_cast<LONG>(xPelsPerMeter)
       << static_cast<LONG>(yPelsPerMeter) << DWORD(0) << DWORD(0);
    const auto rb = static_cast<std::size_t>(rowBytes);
    const std::size_t fileRow = rb + static_cast<std::size_t>(fill);
    // Rows laid out as the file's, fill included (the work image's are),
    // go in one piece.
    if (RowStrideToWrite() == static_cast<std::int64_t>(fileRow)) {
        WriteAll(ar, RowToWrite(0), static_cast<std::uint64_t>(fileRow) * height);
        return;
    }
    // As in ReadRows: many rows, fill added, per write.
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, kChunkBytes / fileRow);
    std::vector<BYTE> chunk(rowsPerChunk * fileRow, 0);
    for (std::uint32_t y = 0; y < height;) {
        const std::size_t rows = std::min<std::size_t>(rowsPerChunk, height - y);
        for (std::size_t i = 0; i < rows; ++i)
            std::memcpy(chunk.data() + i * fileRow, RowToWrite(y + static_cast<std::uint32_t>(i)), rb);
        WriteAll(ar, chunk.data(), rows * fileRow);
        y += static_cast<std::uint32_t>(rows);
    }
}
