#include "TgaImage.h"

#include "ImageException.h"
#include "PacketSource.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr BYTE kTypeColourMapped = 1;
constexpr BYTE kTypeTrueColour = 2;
constexpr BYTE kTypeGrey = 3;
constexpr BYTE kTypeColourMappedRle = 9;
constexpr BYTE kTypeTrueColourRle = 10;
constexpr BYTE kTypeGreyRle = 11;

// The image descriptor: the number of attribute (alpha) bits of a pixel,
// the origin, and two bits of an interleaving nobody writes any more.
constexpr BYTE kAttributeBits = 0x0F;
constexpr BYTE kRightToLeft = 0x10;
constexpr BYTE kTopDown = 0x20;
constexpr BYTE kInterleaving = 0xC0;

// The 18-byte file header, field by field as the file stores it.
struct TgaHeader {
    BYTE idLength, colourMapType, imageType;
    WORD colourMapFirst, colourMapLength;
    BYTE colourMapEntrySize;
    WORD xOrigin, yOrigin, width, height;
    BYTE pixelDepth, descriptor;

    bool ColourMapped() const { return imageType == kTypeColourMapped || imageType == kTypeColourMappedRle; }
    bool Grey() const { return imageType == kTypeGrey || imageType == kTypeGreyRle; }
    bool TrueColour() const { return imageType == kTypeTrueColour || imageType == kTypeTrueColourRle; }
    bool RunLength() const { return imageType >= kTypeColourMappedRle; }
    int AttributeBits() const { return descriptor & kAttributeBits; }
    // The layout the fast readers take: 24-bit pixels, bottom row first,
    // left to right.
    bool Plain24() const { return pixelDepth == 24 && TrueColour() && (descriptor & (kTopDown | kRightToLeft)) == 0; }
    // Whether the pixels carry alpha: 8 attribute bits of a 32-bit pixel or
    // entry, the top bit of a 16-bit one, the second byte of 16-bit grey.
    bool Alpha() const
    {
        if (AttributeBits() == 0)
            return false;
        if (ColourMapped())
            return colourMapEntrySize == 16 || colourMapEntrySize == 32;
        return pixelDepth == 16 || pixelDepth == 32;
    }
};

TgaHeader readTgaHeader(CArchive& ar)
{
    TgaHeader h;
    ar >> h.idLength >> h.colourMapType >> h.imageType >> h.colourMapFirst >> h.colourMapLength >>
        h.colourMapEntrySize >> h.xOrigin >> h.yOrigin >> h.width >> h.height >> h.pixelDepth >> h.descriptor;
    return h;
}

// A colour map entry takes whole bytes: 15-bit entries two.
std::uint64_t colourMapBytes(const TgaHeader& h)
{
    return h.colourMapType != 0 ? static_cast<std::uint64_t>((h.colourMapEntrySize + 7) / 8) * h.colourMapLength : 0;
}

bool readableDepth(const TgaHeader& h)
{
    const BYTE d = h.pixelDepth;
    if (h.ColourMapped()) {
        const BYTE e = h.colourMapEntrySize;
        return h.colourMapType == 1 && (d == 8 || d == 16) && h.colourMapLength > 0 &&
               (e == 15 || e == 16 || e == 24 || e == 32);
    }
    if (h.Grey())
        return d == 8 || d == 16;  // 16: grey and alpha
    return h.TrueColour() && (d == 15 || d == 16 || d == 24 || d == 32);
}

// Throws why the picture cannot be read: the format's exception for what
// the reader does not take, the memory exception for a picture the system
// cannot hold. Nothing is reserved before it has passed.
void validateTgaHeader(const TgaHeader& h)
{
    // An empty picture could be neither shown nor saved in any format.
    if (!readableDepth(h) || (h.descriptor & kInterleaving) != 0 || h.width == 0 || h.height == 0)
        ThrowImageException(ImageException::unsupportedVariant);
    // Beside the picture: one row of the file's pixels, and alpha with its
    // copy in the work image.
    const std::uint64_t alpha = h.Alpha() ? 2 * static_cast<std::uint64_t>(h.width) * h.height : 0;
    Image::CheckRoomToOpen(h.width, h.height, 24, 4 * static_cast<std::uint64_t>(h.width) + alpha);
}

// A 5-bit sample in 8 bits, rounded down as ImageMagick scales it.
constexpr std::uint8_t fiveBits(unsigned v)
{
    return static_cast<std::uint8_t>(v * 255 / 31);
}

// A 16-bit pixel or colour map entry, a r r r r r g g g g g b b b b b, as
// blue, green, red and alpha; the top bit is alpha where the file says so.
void wordToPixel(unsigned v, bool alpha, std::uint8_t* bgra)
{
    bgra[0] = fiveBits(v & 31);
    bgra[1] = fiveBits((v >> 5) & 31);
    bgra[2] = fiveBits((v >> 10) & 31);
    bgra[3] = alpha && !(v & 0x8000) ? 0 : 255;
}

// The colour map as blue, green, red and alpha entries.
std::vector<std::uint8_t> readColourMap(CArchive& ar, const TgaHeader& h)
{
    const unsigned entryBytes = (h.colourMapEntrySize + 7) / 8;
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(entryBytes) * h.colourMapLength);
    ReadExact(ar, stored.data(), stored.size());
    std::vector<std::uint8_t> map(4 * static_cast<std::size_t>(h.colourMapLength));
    const bool alpha = h.AttributeBits() > 0;
    for (std::size_t i = 0; i < h.colourMapLength; ++i) {
        const std::uint8_t* in = stored.data() + i * entryBytes;
        std::uint8_t* out = map.data() + 4 * i;
        if (entryBytes == 2) {
            wordToPixel(in[0] | unsigned(in[1]) << 8, alpha && h.colourMapEntrySize == 16, out);
        } else {
            std::memcpy(out, in, 3);
            out[3] = entryBytes == 4 && alpha ? in[3] : 255;
        }
    }
    return map;
}

// The file's pixels a row at a time, stored or in run-length packets that
// may run on from one row into the next.
class TgaPixelRows {
public:
    TgaPixelRows(PacketSource& in, bool runLength, unsigned pixelBytes)
        : m_in(in), m_runLength(runLength), m_pixelBytes(pixelBytes)
    {}

    // The next width pixels of the file into row.
    void Next(std::uint8_t* row, std::uint32_t width)
    {
        if (!m_runLength) {
            m_in.Take(row, static_cast<std::uint64_t>(width) * m_pixelBytes);
            return;
        }
        for (std::uint32_t x = 0; x < width;) {
            if (m_left == 0) {
                const BYTE h = m_in.Byte();
                m_run = (h & 0x80) != 0;
                m_left = (h & 0x7Fu) + 1;
                if (m_run)
                    m_in.Take(m_pixel, m_pixelBytes);
            }
            const std::uint32_t n = std::min<std::uint32_t>(m_left, width - x);
            std::uint8_t* out = row + static_cast<std::size_t>(x) * m_pixelBytes;
            if (m_run)
                for (std::uint32_t i = 0; i < n; ++i, out += m_pixelBytes)
                    std::memcpy(out, m_pixel, m_pixelBytes);
            else
                m_in.Take(out, static_cast<std::uint64_t>(n) * m_pixelBytes);
            x += n;
            m_left -= n;
        }
    }

private:
    PacketSource& m_in;
    bool m_runLength;
    unsigned m_pixelBytes;
    std::uint32_t m_left = 0;  // pixels of the current packet still to come
    bool m_run = false;
    std::uint8_t m_pixel[4] = {};
};

// Blue, green, red and alpha into 24 bits and, where the picture keeps it,
// the alpha plane (else composited over white); false where the pixel was
// not opaque.
bool putOpaque(std::uint8_t* out, const std::uint8_t* bgra, std::uint8_t*& alpha)
{
    const unsigned a = bgra[3];
    if (alpha) {
        std::memcpy(out, bgra, 3);
        *alpha++ = bgra[3];
        return a == 255;
    }
    if (a == 255) {
        std::memcpy(out, bgra, 3);
        return true;
    }
    for (int c = 0; c < 3; ++c)
        out[c] = CompositeOverWhite(bgra[c], a);
    return false;
}

// One row of the file's pixels as blue, green, red (and its alpha, into
// alphaRow unless it is null); whether every pixel was opaque.
bool convertRow(const TgaHeader& h, const std::uint8_t* in, std::uint8_t* out, std::uint8_t* alphaRow,
                std::uint32_t width, const std::vector<std::uint8_t>& map)
{
    bool opaque = true;
    const bool alpha = h.AttributeBits() > 0;
    std::uint8_t px[4];
    if (h.ColourMapped()) {
        // An index the map does not hold is black.
        static constexpr std::uint8_t black[4] = {0, 0, 0, 255};
        const std::size_t entries = map.size() / 4;
        for (std::uint32_t x = 0; x < width; ++x, out += 3) {
            const unsigned index = h.pixelDepth == 8 ? in[x] : in[2 * x] | unsigned(in[2 * x + 1]) << 8;
            const std::size_t entry = static_cast<std::size_t>(index) - h.colourMapFirst;
            opaque &= putOpaque(out, index >= h.colourMapFirst && entry < entries ? map.data() + 4 * entry : black,
                                alphaRow);
        }
    } else if (h.Grey()) {
        const unsigned step = h.pixelDepth / 8;
        for (std::uint32_t x = 0; x < width; ++x, in += step, out += 3) {
            px[0] = px[1] = px[2] = in[0];
            px[3] = step == 2 && alpha ? in[1] : 255;
            opaque &= putOpaque(out, px, alphaRow);
        }
    } else if (h.pixelDepth == 24) {
        std::memcpy(out, in, 3 * static_cast<std::size_t>(width));
    } else if (h.pixelDepth == 32) {
        for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
            std::memcpy(px, in, 3);
            px[3] = alpha ? in[3] : 255;
            opaque &= putOpaque(out, px, alphaRow);
        }
    } else {
        for (std::uint32_t x = 0; x < width; ++x, in += 2, out += 3) {
            wordToPixel(in[0] | unsigned(in[1]) << 8, alpha && h.pixelDepth == 16, px);
            opaque &= putOpaque(out, px, alphaRow);
        }
    }
    return opaque;
}

}  // namespace

void TgaImage::Read(CArchive& ar)
{
    const TgaHeader header = readTgaHeader(ar);
    // The image ID is read past and dropped, and so is a colour map the
    // pixels do not index.
    SkipExact(ar, header.idLength);
    std::vector<std::uint8_t> map;
    if (header.ColourMapped() && readableDepth(header))
        map = readColourMap(ar, header);
    else
        SkipExact(ar, colourMapBytes(header));
    validateTgaHeader(header);
    Create24ToFill(header.width, header.height);
    if (header.Alpha()) {
        PlaneLayout layout;
        layout.alpha = true;
        CreateExtra(layout);
    }
    // A 16-bit file with its alpha bit is written so again while it can be.
    metadata.targaDepth = header.TrueColour() && header.Alpha() ? header.pixelDepth : 0;
    if (header.Plain24()) {
        if (header.imageType == kTypeTrueColour)
            ReadStoredRows(ar);
        else
            DecodeRunLength(ar);
        return;
    }
    const auto convert = [&](const std::uint8_t* in, std::uint8_t* out, std::uint8_t* alpha) {
        return convertRow(header, in, out, alpha, header.width, map);
    };
    ReadConverted(ar, header.descriptor, convert, (header.pixelDepth + 7) / 8, header.RunLength());
}

void TgaImage::ReadConverted(CArchive& ar, BYTE descriptor,
                             const std::function<bool(const std::uint8_t*, std::uint8_t*, std::uint8_t*)>& convert,
                             unsigned pixelBytes, bool runLength)
{
    // Rows go where the origin bits put them and are reported in the file's
    // order: from the top for a top-down file.
    const bool topDown = (descriptor & kTopDown) != 0;
    const bool rightToLeft = (descriptor & kRightToLeft) != 0;
    PacketSource in(ar);
    TgaPixelRows rows(in, runLength, pixelBytes);
    std::vector<std::uint8_t> fileRow(static_cast<std::size_t>(width) * pixelBytes);
    const auto rb = static_cast<std::size_t>(rowBytes);
    bool opaque = true;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.Next(fileRow.data(), width);
        const std::uint32_t row = topDown ? height - 1 - y : y;
        std::uint8_t* out = bits.get() + row * rb;
        std::uint8_t* alpha = extra ? extra.get() + static_cast<std::size_t>(row) * width : nullptr;
        opaque &= convert(fileRow.data(), out, alpha);
        if (rightToLeft) {
            for (std::uint32_t l = 0, r = width - 1; l < r; ++l, --r)
                std::swap_ranges(out + 3 * l, out + 3 * l + 3, out + 3 * r);
            if (alpha)
                std::reverse(alpha, alpha + width);
        }
        ReportRows(y + 1, topDown);
    }
    fileChannels.alpha = !opaque;
}

namespace {

// A packet's header byte: the high bit marks a run of one repeated pixel,
// the low seven bits hold the pixel count less one.
struct TgaPacket {
    bool run;
    std::uint64_t count;
};

TgaPacket readPacketHeader(PacketSource& in)
{
    const BYTE h = in.Byte();
    return {(h & 0x80) != 0, (h & 0x7Fu) + 1u};
}

}  // namespace

namespace {

// The largest packet: its header and 128 raw pixels.
constexpr std::size_t kLargestPacket = 1 + 3 * 128;
// Packets are written in whole pieces of 48 bytes (16 pixels). Most packets
// are short, and a branch on each one's length is guessed wrong often enough
// to cost more than writing a few pieces too many: a run always writes its
// first piece and a raw packet its first four, whatever their length, into
// what the packets after them write over. That needs room after a packet in
// the output and, for raw packets, read-ahead after it in the input: at most
// four pieces less the one pixel a packet holds at least.
constexpr std::size_t kPiece = 48;
constexpr std::size_t kRawPieces = 4;
constexpr std::size_t kOverrun = kRawPieces * kPiece - 3;

// The bytes a packet of count pixels writes from its first output byte
// (writeRun, writeRaw below), and for a raw packet also reads from its first
// pixel byte: whole pieces covering its 3 · count bytes, at least one piece
// for a run and four for a raw packet.
constexpr std::size_t piecesCovering(std::size_t count)
{
    return (3 * count + kPiece - 1) / kPiece * kPiece;
}
constexpr std::size_t runReach(std::size_t count)
{
    return std::max(kPiece, piecesCovering(count));
}
constexpr std::size_t rawReach(std::size_t count)
{
    return std::max(kRawPieces * kPiece, piecesCovering(count));
}

// The margins of the decoding loop below follow from that: a packet's
// pieces reach no further than kOverrun past its own 3 · count bytes, which
// are at most the 3 · 128 of the largest packet. So output room of
// kLargestPacket - 1 + kOverrun bytes, and read-ahead of kLargestPacket +
// kOverrun bytes from a packet's header, hold whatever the packet is.
constexpr bool reachesWithinTheMargins()
{
    for (std::size_t count = 1; count <= 128; ++count)
        if (runReach(count) > 3 * count + kOverrun || rawReach(count) > 3 * count + kOverrun ||
            3 * count > kLargestPacket - 1)
            return false;
    return true;
}
static_assert(reachesWithinTheMargins());

void storeWord(std::uint8_t* p, std::uint64_t v)
{
    std::memcpy(p, &v, sizeof v);
}

// Fixed-size copies, which the compiler turns into a few moves.
void copyPiece(std::uint8_t* out, const BYTE* in)
{
    std::memcpy(out, in, 16);
    std::memcpy(out + 16, in + 16, 16);
    std::memcpy(out + 32, in + 32, 16);
}

// A run of count pixels (1 to 128) of blue, green, red at out, writing whole
// pieces: at least one.
void writeRun(std::uint8_t* out, const BYTE* pixel, std::uint64_t count)
{
    std::uint8_t* const end = out + 3 * count;
    if constexpr (std::endian::native == std::endian::little) {
        // Three words repeat the pixel in its three phases: b g r b g r b g,
        // r b g r b g r b and g r b g r b g r.
        const std::uint64_t px = pixel[0] | std::uint64_t(pixel[1]) << 8 | std::uint64_t(pixel[2]) << 16;
        const std::uint64_t w0 = px * 0x0001000001000001u;
        const std::uint64_t w1 = (px >> 16) | (px << 8) * 0x0001000001000001u;
        const std::uint64_t w2 = (px >> 8) | (px << 16) * 0x0000000001000001u;
        do {
            storeWord(out, w0);
            storeWord(out + 8, w1);
            storeWord(out + 16, w2);
            storeWord(out + 24, w0);
            storeWord(out + 32, w1);
            storeWord(out + 40, w2);
            out += kPiece;
        } while (out < end);
    } else {
        for (; out < end; out += 3) {
            out[0] = pixel[0];
            out[1] = pixel[1];
            out[2] = pixel[2];
        }
    }
}

// count raw pixels (1 to 128) from in to out in whole pieces, at least four.
void writeRaw(std::uint8_t* out, const BYTE* in, std::uint64_t count)
{
    for (std::size_t i = 0; i < kRawPieces; ++i)
        copyPiece(out + i * kPiece, in + i * kPiece);
    if (count > kRawPieces * kPiece / 3) {
        std::uint8_t* const end = out + 3 * count;
        out += kRawPieces * kPiece;
        in += kRawPieces * kPiece;
        do {
            copyPiece(out, in);
            out += kPiece;
            in += kPiece;
        } while (out < end);
    }
}

}  // namespace

void TgaImage::DecodeRunLength(CArchive& ar)
{
    // Packets are not tied to rows; one that would run past the last pixel
    // is cut off there.
    const std::uint64_t total = GetBitsSize();
    std::uint8_t* out = bits.get();
    std::uint64_t pos = 0;
    PacketSource in(ar);
    constexpr std::size_t kReadAhead = kLargestPacket + kOverrun;
    const auto rb = static_cast<std::uint64_t>(rowBytes);
    while (pos < total) {
        // Pieces written past pos belong to rows still to come.
        ReportRows(static_cast<std::uint32_t>(pos / rb), false);
        std::size_t available;
        const BYTE* const window = in.Window(available);
        if (available >= kReadAhead) {
            // Whole packets from the read-ahead, with no check per byte.
            const BYTE* p = window;
            const BYTE* const last = window + (available - kReadAhead);
            bool cut = false;
            while (p <= last && pos < total) {
                const BYTE h = *p++;
                const std::uint64_t count = (h & 0x7Fu) + 1u;
                if (total - pos >= kLargestPacket - 1 + kOverrun) {
                    // Room for any packet and what its pieces write past it;
                    // p <= last leaves kReadAhead bytes from its header.
                    if (h & 0x80) {
                        writeRun(out + pos, p, count);
                        p += 3;
                    } else {
                        writeRaw(out + pos, p, count);
                        p += 3 * count;
                    }
                    pos += 3 * count;
                    continue;
                }
                // The last few hundred bytes: exactly what is kept.
                const std::uint64_t kept = std::min(count, (total - pos) / 3);
                std::uint8_t* o = out + pos;
                if (h & 0x80) {
                    const BYTE b = p[0], g = p[1], r = p[2];
                    for (std::uint64_t i = 0; i < kept; ++i, o += 3) {
                        o[0] = b;
                        o[1] = g;
                        o[2] = r;
                    }
                    p += 3;
                } else {
                    std::memcpy(o, p, 3 * kept);
                    p += 3 * count;
                }
                pos += 3 * kept;
                if (kept < count) {
                    cut = true;
                    break;
                }
            }
            in.Consume(static_cast<std::size_t>(p - window));
            if (cut)
                break;
            continue;
        }
        // Near the end of the read-ahead: one packet, read across it.
        const TgaPacket packet = readPacketHeader(in);
        const std::uint64_t kept = std::min(packet.count, (total - pos) / 3);
        if (packet.run) {
            // One pixel (pos is below total, so at least one is kept), then
            // copies of what is already filled, doubling.
            in.Take(out + pos, 3);
            for (std::uint64_t filled = 1; filled < kept; filled *= 2)
                std::memcpy(out + pos + 3 * filled, out + pos, 3 * std::min(filled, kept - filled));
            pos += 3 * kept;
        } else {
            in.Take(out + pos, 3 * kept);
            pos += 3 * kept;
        }
        if (kept < packet.count)
            break;
    }
    // Pixels a cut-off file does not give stay as created.
    ReportRows(height, false);
}

bool TgaImage::KeepsPlane(const PlaneLayout& layout) const
{
    return layout.alpha && layout.Bytes() == 1;
}

namespace {

// The 5-bit value whose 8-bit reading is v, or -1.
int fiveBitsOf(unsigned v)
{
    const int k = static_cast<int>(v * 31 / 255);
    for (int c : {k, k + 1})
        if (c <= 31 && fiveBits(static_cast<unsigned>(c)) == v)
            return c;
    return -1;
}

// Whether every pixel still is what a 16-bit pixel with its alpha bit reads as.
bool fitsSixteen(const Image& image)
{
    for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
        const std::uint8_t* p = image.RowToWrite(y);
        const std::uint8_t* a = image.ExtraRowToWrite(y);
        for (std::uint32_t x = 0; x < 3 * image.GetWidth(); ++x)
            if (fiveBitsOf(p[x]) < 0 || (x % 3 == 0 && a[x / 3] != 0 && a[x / 3] != 255))
                return false;
    }
    return true;
}

}  // namespace

void TgaImage::WriteWithAlpha(CArchive& ar)
{
    const bool sixteen = metadata.targaDepth == 16 && fitsSixteen(*this);
    const BYTE depth = sixteen ? 16 : 32;
    ar << BYTE(0) << BYTE(0) << kTypeTrueColour << WORD(0) << WORD(0) << BYTE(0) << WORD(0) << WORD(0)
       << static_cast<WORD>(width) << static_cast<WORD>(height) << depth << BYTE(sixteen ? 1 : 8);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(depth / 8) * width);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* p = RowToWrite(y);
        const std::uint8_t* a = ExtraRowToWrite(y);
        std::uint8_t* out = row.data();
        for (std::uint32_t x = 0; x < width; ++x, p += 3) {
            if (sixteen) {
                const unsigned v = unsigned(fiveBitsOf(p[0])) | unsigned(fiveBitsOf(p[1])) << 5 |
                                   unsigned(fiveBitsOf(p[2])) << 10 | (a[x] ? 0x8000u : 0u);
                *out++ = static_cast<std::uint8_t>(v);
                *out++ = static_cast<std::uint8_t>(v >> 8);
            } else {
                std::memcpy(out, p, 3);
                out[3] = a[x];
                out += 4;
            }
        }
        WriteAll(ar, row.data(), row.size());
    }
}

void TgaImage::Write(CArchive& ar, int flags, const JpegSaveOptions*)
{
    if (bitsPerPixel != 24 || (flags & 1))
        ThrowImageException(ImageException::unsupportedVariant);
    if (borrowedExtra && KeepsPlane(planeLayout)) {
        WriteWithAlpha(ar);
        return;
    }
    ar << BYTE(0) << BYTE(0) << kTypeTrueColour << WORD(0) << WORD(0) << BYTE(24) << WORD(0) << WORD(0)
       << static_cast<WORD>(width) << static_cast<WORD>(height) << BYTE(24) << BYTE(0);
    // The file's rows have no fill: rows that have none go in one piece.
    if (RowStrideToWrite() == rowBytes) {
        WriteAll(ar, RowToWrite(0), GetBitsSize());
        return;
    }
    for (std::uint32_t y = 0; y < height; ++y)
        WriteAll(ar, RowToWrite(y), static_cast<std::uint64_t>(rowBytes));
}
