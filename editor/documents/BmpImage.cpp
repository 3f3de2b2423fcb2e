#include "BmpImage.h"

#include "ImageException.h"
#include "PacketSource.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

namespace {

constexpr WORD kSignatureBM = 0x4D42;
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
    case 1: full = 2; break;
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
constexpr DWORD kSizeWithAlphaMask = 56;
constexpr DWORD kSizeWithColourSpace = 108;
constexpr DWORD kSizeWithProfile = 124;
// The colour space of a version 5 header whose profile the file holds
// ("MBED"); one that names a profile file elsewhere is never followed.
constexpr DWORD kProfileEmbedded = 0x4D424544;
constexpr DWORD kIntentImages = 4;
constexpr DWORD kColourSpaceSrgb = 0x73524742;  // 'sRGB'

// The masks of 24- and 32-bit pixels stored as blue, green, red (and one
// byte unused), and of 16-bit ones stored as 5-5-5.
constexpr DWORD kPlainRedMask = 0x00FF0000, kPlainGreenMask = 0x0000FF00, kPlainBlueMask = 0x000000FF;
constexpr DWORD kRed555 = 0x7C00, kGreen555 = 0x03E0, kBlue555 = 0x001F;
// Bit fields with an alpha mask after the colour masks of a 40-byte header.
constexpr DWORD kAlphaBitFields = 6;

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
    DWORD redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    // A version 5 header's profile: where it starts, counted from the info
    // header, and its size (0: none in the file).
    DWORD profileData = 0, profileSize = 0;

    bool BitFields() const { return info.biCompression == BI_BITFIELDS || info.biCompression == kAlphaBitFields; }
    // Rows stored from the top down, as a negative height says.
    bool TopDown() const { return info.biHeight < 0; }
    std::uint32_t Height() const
    {
        return static_cast<std::uint32_t>(TopDown() ? -static_cast<std::int64_t>(info.biHeight) : info.biHeight);
    }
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
    if (bi.biSize >= kSizeWithMasks || h.BitFields()) {
        ar >> h.redMask >> h.greenMask >> h.blueMask;
        const bool alpha = bi.biSize >= kSizeWithAlphaMask ||
                           (bi.biSize < kSizeWithMasks && bi.biCompression == kAlphaBitFields);
        if (alpha)
            ar >> h.alphaMask;
        const DWORD masksEnd = alpha ? kSizeWithAlphaMask : kSizeWithMasks;
        if (bi.biSize < masksEnd) {
            h.headersSize += masksEnd - bi.biSize;
        } else if (bi.biSize == kSizeWithProfile) {
            // The colour space, its end points and curves, the intent, then
            // where the profile lies.
            DWORD colourSpace = 0, intent = 0, reserved = 0;
            ar >> colourSpace;
            SkipExact(ar, kSizeWithColourSpace - kSizeWithAlphaMask - 4);
            ar >> intent >> h.profileData >> h.profileSize >> reserved;
            if (colourSpace != kProfileEmbedded || h.profileSize > kMetadataItemLimit)
                h.profileData = h.profileSize = 0;
        } else {
            SkipExact(ar, bi.biSize - masksEnd);
        }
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

// Where one channel lies in a pixel of bit fields.
struct ChannelField {
    DWORD mask = 0;
    int shift = 0;
    int bits = 0;
};

ChannelField fieldOf(DWORD mask)
{
    return mask == 0 ? ChannelField{} : ChannelField{mask, std::countr_zero(mask), std::popcount(mask)};
}

// The masks a 16- or 32-bit picture is read with: its own for bit fields,
// else the plain layout (where the fourth byte of 32-bit pixels is unused).
struct PixelFields {
    ChannelField red, green, blue, alpha;
};

PixelFields fieldsOf(const BmpHeader& h)
{
    if (h.BitFields())
        return {fieldOf(h.redMask), fieldOf(h.greenMask), fieldOf(h.blueMask),
                h.info.biCompression == kAlphaBitFields || h.info.biSize >= kSizeWithAlphaMask ? fieldOf(h.alphaMask)
                                                                                               : ChannelField{}};
    if (h.info.biBitCount == 16)
        return {fieldOf(kRed555), fieldOf(kGreen555), fieldOf(kBlue555), {}};
    return {fieldOf(kPlainRedMask), fieldOf(kPlainGreenMask), fieldOf(kPlainBlueMask), {}};
}

// Each colour needs a field of its own: one run of bits inside the pixel,
// overlapping no other. An alpha mask may be empty.
bool fieldsReadable(const PixelFields& f, int depth)
{
    const DWORD inPixel = depth == 32 ? 0xFFFFFFFFu : (1u << depth) - 1;
    DWORD taken = 0;
    for (const ChannelField* c : {&f.red, &f.green, &f.blue, &f.alpha}) {
        if (c->mask == 0) {
            if (c != &f.alpha)
                return false;
            continue;
        }
        const bool contiguous = ((c->mask >> c->shift) & ((c->mask >> c->shift) + 1)) == 0;
        if (!contiguous || (c->mask & ~inPixel) != 0 || (c->mask & taken) != 0)
            return false;
        taken |= c->mask;
    }
    return true;
}

bool readable(const BmpHeader& h)
{
    const BITMAPINFOHEADER& bi = h.info;
    switch (bi.biBitCount) {
    case 24: return bi.biCompression == BI_RGB || (bi.biCompression == BI_BITFIELDS && plainBitFields(h));
    case 16:
    case 32: return (bi.biCompression == BI_RGB || h.BitFields()) && fieldsReadable(fieldsOf(h), bi.biBitCount);
    case 1:
    case 4: return bi.biCompression == BI_RGB;
    case 8: return bi.biCompression == BI_RGB || bi.biCompression == BI_RLE8;
    default: return false;
    }
}

// Throws why the picture cannot be read: the format's exception for what
// the reader does not take (empty pictures, top-down run-length data, which
// the format does not allow, other depths, compressions and masks), the
// memory exception for a picture the system cannot hold. Nothing is
// reserved before it has passed.
void validateBmpHeader(const BmpHeader& h)
{
    const BITMAPINFOHEADER& bi = h.info;
    if (bi.biWidth <= 0 || bi.biHeight == 0 || (h.TopDown() && bi.biCompression == BI_RLE8) || !readable(h))
        ThrowImageException(ImageException::unsupportedVariant);
    // 1-bit rows are read as 8-bit ones; 16- and 32-bit ones as 24-bit.
    const int depth = bi.biBitCount == 1 ? 8 : std::min<int>(bi.biBitCount, 24);
    Image::CheckRoomToOpen(static_cast<std::uint32_t>(bi.biWidth), h.Height(), depth);
}

// Reads count bytes of a profile in pieces, so that a size the file does not
// hold reserves no more than it does.
std::vector<std::uint8_t> readProfile(CArchive& ar, std::uint64_t count)
{
    std::vector<std::uint8_t> out;
    constexpr std::uint64_t kPiece = 64 << 10;
    while (out.size() < count) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, count - out.size()));
        out.resize(out.size() + piece);
        ReadExact(ar, out.data() + out.size() - piece, piece);
    }
    return out;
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
    // otherwise right after the palette. A profile may lie between.
    const std::uint64_t afterPalette = header.headersSize + paletteBytes;
    const std::uint64_t profileStart = 14 + std::uint64_t{header.profileData};
    const std::uint64_t rowsStart = std::max<std::uint64_t>(header.bfOffBits, afterPalette);
    if (header.profileSize > 0 && profileStart >= afterPalette && profileStart + header.profileSize <= rowsStart) {
        SkipExact(ar, profileStart - afterPalette);
        metadata.iccProfile = readProfile(ar, header.profileSize);
        SkipExact(ar, rowsStart - profileStart - header.profileSize);
    } else {
        SkipExact(ar, rowsStart - afterPalette);
    }

    xPelsPerMeter = bi.biXPelsPerMeter;
    yPelsPerMeter = bi.biYPelsPerMeter;
    m_topDown = header.TopDown();
    m_fileBitCount = bi.biBitCount;

    const auto w = static_cast<std::uint32_t>(bi.biWidth);
    const auto h = header.Height();
    switch (bi.biBitCount) {
    case 16:
    case 32:
    case 24: Create24ToFill(w, h); break;
    case 1:
    case 8: Create8(w, h); break;
    default: Create4(w, h); break;
    }

    // Entries the file does not give stay black.
    for (int i = 0; i < std::min(entries, paletteSize); ++i)
        std::memcpy(palette.get() + 4 * i, filePalette + 4 * i, 3);

    if (bi.biCompression == BI_RLE8)
        DecodeRle8(ar);
    else if (bi.biBitCount == 1)
        ReadOneBitRows(ar);
    else if (bi.biBitCount == 16 || bi.biBitCount == 32) {
        const PixelFields f = fieldsOf(header);
        ReadFieldRows(ar, bi.biBitCount, {f.red.mask, f.green.mask, f.blue.mask, f.alpha.mask});
    } else {
        ReadRows(ar);
    }
    // A profile after the rows (where ImageMagick puts it); run-length data
    // leaves the position unknown. A file that ends before it has lost only
    // the profile.
    if (header.profileSize == 0 || !metadata.iccProfile.empty() || bi.biCompression == BI_RLE8)
        return;
    const std::uint64_t rowsEnd = rowsStart + FileRowBytes() * height;
    if (profileStart < rowsEnd || profileStart - rowsEnd > kMetadataBudget)
        return;
    try {
        SkipExact(ar, profileStart - rowsEnd);
        metadata.iccProfile = readProfile(ar, header.profileSize);
    } catch (CException* e) {
        e->Delete();
        metadata.iccProfile.clear();
    }
}

std::uint64_t BmpImage::FileRowBytes() const
{
    return (std::uint64_t{m_fileBitCount} * width + 31) / 32 * 4;
}

std::uint8_t* BmpImage::FileRow(std::uint32_t y) const
{
    return bits.get() +
           static_cast<std::uint64_t>(m_topDown ? height - 1 - y : y) * static_cast<std::uint64_t>(rowBytes);
}

namespace {

// A field's value v of bits bits in 8 bits: fewer bits repeated from the top
// down (5 bits abcde become abcdeabc, as ImageMagick reads them), more
// rounded.
std::uint8_t eightBits(DWORD v, int bits)
{
    if (bits >= 8) {
        const std::uint64_t top = (std::uint64_t(1) << bits) - 1;
        return static_cast<std::uint8_t>((v * 255 + top / 2) / top);
    }
    unsigned out = 0;
    for (int filled = 0; filled < 8; filled += bits)
        out |= filled + bits <= 8 ? v << (8 - filled - bits) : v >> (filled + bits - 8);
    return static_cast<std::uint8_t>(out);
}

// One field's values in 8 bits, worked out once: a table for fields of up to
// 12 bits, which is every field real files have.
class FieldScale {
public:
    explicit FieldScale(const ChannelField& f) : m_field(f)
    {
        // An absent field (alpha) is never asked for.
        if (f.bits > 0 && f.bits <= kTableBits)
            for (DWORD v = 0; v < (DWORD(1) << f.bits); ++v)
                m_table[v] = eightBits(v, f.bits);
    }
    std::uint8_t operator()(DWORD pixel) const
    {
        const DWORD v = (pixel & m_field.mask) >> m_field.shift;
        return m_field.bits <= kTableBits ? m_table[v] : eightBits(v, m_field.bits);
    }

private:
    static constexpr int kTableBits = 12;
    ChannelField m_field;
    std::array<std::uint8_t, 1 << kTableBits> m_table{};
};

}  // namespace

void BmpImage::ReadRowsThrough(CArchive& ar, std::size_t fileRowBytes,
                               const std::function<void(const std::uint8_t*, std::uint8_t*)>& convert)
{
    const std::size_t fileRow = (fileRowBytes + 3) / 4 * 4;
    // Many rows a read, as in ReadRows; a row wider than the piece alone.
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, kChunkBytes / fileRow);
    std::vector<BYTE> chunk(std::min<std::size_t>(rowsPerChunk, height) * fileRow);
    for (std::uint32_t y = 0; y < height;) {
        const std::size_t rows = std::min<std::size_t>(rowsPerChunk, height - y);
        ReadExact(ar, chunk.data(), rows * fileRow);
        for (std::size_t i = 0; i < rows; ++i)
            convert(chunk.data() + i * fileRow, FileRow(y + static_cast<std::uint32_t>(i)));
        y += static_cast<std::uint32_t>(rows);
        ReportRows(y, m_topDown);
    }
}

void BmpImage::ReadOneBitRows(CArchive& ar)
{
    // One index byte a pixel, through the two-entry palette.
    ReadRowsThrough(ar, (static_cast<std::size_t>(width) + 7) / 8, [this](const std::uint8_t* in, std::uint8_t* out) {
        for (std::uint32_t x = 0; x < width; ++x)
            out[x] = (in[x / 8] >> (7 - x % 8)) & 1;
    });
}

void BmpImage::ReadFieldRows(CArchive& ar, int depth, const std::array<DWORD, 4>& masks)
{
    const PixelFields fields{fieldOf(masks[0]), fieldOf(masks[1]), fieldOf(masks[2]), fieldOf(masks[3])};
    const FieldScale red(fields.red), green(fields.green), blue(fields.blue), alpha(fields.alpha);
    const bool hasAlpha = fields.alpha.mask != 0;
    const std::size_t pixelBytes = static_cast<std::size_t>(depth) / 8;
    bool opaque = true;
    // Alpha stays beside the colour as the file has it.
    if (hasAlpha) {
        PlaneLayout layout;
        layout.alpha = true;
        CreateExtra(layout);
    }
    ReadRowsThrough(ar, pixelBytes * width, [&](const std::uint8_t* in, std::uint8_t* out) {
        std::uint8_t* plane = hasAlpha ? extra.get() + (out - bits.get()) / rowBytes * width : nullptr;
        for (std::uint32_t x = 0; x < width; ++x, in += pixelBytes, out += 3) {
            DWORD pixel = in[0] | DWORD(in[1]) << 8;
            if (pixelBytes == 4)
                pixel |= DWORD(in[2]) << 16 | DWORD(in[3]) << 24;
            const std::uint8_t b = blue(pixel), g = green(pixel), r = red(pixel);
            const unsigned a = hasAlpha ? alpha(pixel) : 255;
            if (plane) {
                out[0] = b;
                out[1] = g;
                out[2] = r;
                plane[x] = static_cast<std::uint8_t>(a);
                opaque &= a == 255;
                continue;
            }
            if (a == 255) {
                out[0] = b;
                out[1] = g;
                out[2] = r;
                continue;
            }
            opaque = false;
            out[0] = CompositeOverWhite(b, a);
            out[1] = CompositeOverWhite(g, a);
            out[2] = CompositeOverWhite(r, a);
        }
    });
    fileChannels.alpha = !opaque;
    fileChannels.sampleBits = std::max({8, fields.red.bits, fields.green.bits, fields.blue.bits, fields.alpha.bits});
}

void BmpImage::ReadRows(CArchive& ar)
{
    const int fill = fillOf(rowBytes);
    if (fill == 0 && !m_topDown) {
        // The file's rows are the packed rows: one read for all of them.
        ReadStoredRows(ar);
        return;
    }
    const auto rb = static_cast<std::size_t>(rowBytes);
    const std::size_t fileRow = rb + static_cast<std::size_t>(fill);
    if (fileRow > kChunkBytes) {
        // Wide rows go straight into place: no buffer sized by the header
        // before the file has shown it holds that much.
        for (std::uint32_t y = 0; y < height; ++y) {
            ReadExact(ar, FileRow(y), rb);
            SkipExact(ar, static_cast<std::uint64_t>(fill));
            ReportRows(y + 1, m_topDown);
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
        for (std::size_t i = 0; i < rows; ++i)
            std::memcpy(FileRow(y + static_cast<std::uint32_t>(i)), chunk.data() + i * fileRow, rb);
        y += static_cast<std::uint32_t>(rows);
        ReportRows(y, m_topDown);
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

bool BmpImage::KeepsPlane(const PlaneLayout& layout) const
{
    return layout.alpha && layout.Bytes() == 1;
}

void BmpImage::WriteWithAlpha(CArchive& ar)
{
    // 32 bits with an alpha mask in a version 5 header, as the usual
    // writers store alpha; a profile goes after the rows as below.
    const std::vector<std::uint8_t>& profile = metadata.iccProfile;
    const bool withProfile = !profile.empty() && ProfileFits(profile, false);
    const DWORD profileSize = withProfile ? static_cast<DWORD>(profile.size()) : 0;
    const std::uint64_t rowSize = 4 * static_cast<std::uint64_t>(width);
    const auto imageSize = static_cast<DWORD>(rowSize * height);
    const DWORD headersSize = 14 + kSizeWithProfile;
    ar << kSignatureBM << static_cast<DWORD>(imageSize + headersSize + profileSize) << WORD(0) << WORD(0)
       << headersSize;
    ar << kSizeWithProfile << static_cast<LONG>(width) << static_cast<LONG>(height) << WORD(1) << WORD(32)
       << BI_BITFIELDS << imageSize << static_cast<LONG>(xPelsPerMeter) << static_cast<LONG>(yPelsPerMeter) << DWORD(0)
       << DWORD(0);
    ar << kPlainRedMask << kPlainGreenMask << kPlainBlueMask << DWORD(0xFF000000)
       << (withProfile ? kProfileEmbedded : kColourSpaceSrgb);
    for (DWORD i = 0; i < (kSizeWithColourSpace - kSizeWithAlphaMask - 4) / 4; ++i)
        ar << DWORD(0);
    ar << kIntentImages << static_cast<DWORD>(withProfile ? kSizeWithProfile + imageSize : 0) << profileSize
       << DWORD(0);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowSize));
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* p = RowToWrite(y);
        const std::uint8_t* a = ExtraRowToWrite(y);
        for (std::uint32_t x = 0; x < width; ++x, p += 3) {
            std::memcpy(&row[4 * static_cast<std::size_t>(x)], p, 3);
            row[4 * static_cast<std::size_t>(x) + 3] = a[x];
        }
        WriteAll(ar, row.data(), row.size());
    }
    if (withProfile)
        WriteAll(ar, profile.data(), profile.size());
}

void BmpImage::Write(CArchive& ar, int flags, const JpegSaveOptions*)
{
    if (bitsPerPixel != 24 || (flags & 1))
        ThrowImageException(ImageException::unsupportedVariant);
    if (borrowedExtra && KeepsPlane(planeLayout)) {
        WriteWithAlpha(ar);
        return;
    }
    const int fill = fillOf(rowBytes);
    const auto imageSize = static_cast<DWORD>((rowBytes + fill) * height);
    // A profile goes after the rows, named by a version 5 header, where the
    // usual readers look for it; a picture without one gets the 40-byte
    // header.
    const std::vector<std::uint8_t>& profile = metadata.iccProfile;
    const bool withProfile = !profile.empty() && ProfileFits(profile, false);
    const DWORD infoSize = withProfile ? kSizeWithProfile : 40;
    const DWORD profileSize = withProfile ? static_cast<DWORD>(profile.size()) : 0;
    const DWORD headersSize = 14 + infoSize;
    ar << kSignatureBM << static_cast<DWORD>(imageSize + headersSize + profileSize) << WORD(0) << WORD(0)
       << headersSize;
    ar << infoSize << static_cast<LONG>(width) << static_cast<LONG>(height) << WORD(1)
       << static_cast<WORD>(bitsPerPixel) << BI_RGB << imageSize << static_cast<LONG>(xPelsPerMeter)
       << static_cast<LONG>(yPelsPerMeter) << DWORD(0) << DWORD(0);
    if (withProfile) {
        // Masks as the pixels lie, the colour space, its end points and
        // curves unused, the intent, the profile's place and size.
        ar << kPlainRedMask << kPlainGreenMask << kPlainBlueMask << DWORD(0) << kProfileEmbedded;
        for (DWORD i = 0; i < (kSizeWithColourSpace - kSizeWithAlphaMask - 4) / 4; ++i)
            ar << DWORD(0);
        ar << kIntentImages << static_cast<DWORD>(infoSize + imageSize) << profileSize << DWORD(0);
    }
    WriteRows(ar, fill);
    if (withProfile)
        WriteAll(ar, profile.data(), profile.size());
}

void BmpImage::WriteRows(CArchive& ar, int fill)
{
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
