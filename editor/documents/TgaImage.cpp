#include "TgaImage.h"

#include "ImageException.h"
#include "PacketSource.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr BYTE kTypeTrueColour = 2;
constexpr BYTE kTypeTrueColourRle = 10;

// The 18-byte file header, field by field as the file stores it.
struct TgaHeader {
    BYTE idLength, colourMapType, imageType;
    WORD colourMapFirst, colourMapLength;
    BYTE colourMapEntrySize;
    WORD xOrigin, yOrigin, width, height;
    BYTE pixelDepth, descriptor;
};

TgaHeader readTgaHeader(CArchive& ar)
{
    TgaHeader h;
    ar >> h.idLength >> h.colourMapType >> h.imageType >> h.colourMapFirst >> h.colourMapLength >>
        h.colourMapEntrySize >> h.xOrigin >> h.yOrigin >> h.width >> h.height >> h.pixelDepth >> h.descriptor;
    return h;
}

// The image ID and the colour map lie between the header and the pixels.
std::uint64_t bytesBeforePixels(const TgaHeader& h)
{
    return h.idLength +
           (h.colourMapType != 0 ? static_cast<std::uint64_t>(h.colourMapEntrySize / 8) * h.colourMapLength : 0);
}

// Throws why the picture cannot be read: the format's exception for what
// the reader does not take, the memory exception for a picture the system
// cannot hold. Nothing is reserved before it has passed.
void validateTgaHeader(const TgaHeader& h)
{
    // An empty picture could be neither shown nor saved in any format.
    if (h.pixelDepth != 24 || (h.imageType != kTypeTrueColour && h.imageType != kTypeTrueColourRle) || h.width == 0 ||
        h.height == 0)
        ThrowImageException(ImageException::unsupportedVariant);
    Image::CheckRoomToOpen(h.width, h.height, 24);
}

}  // namespace

void TgaImage::Read(CArchive& ar)
{
    const TgaHeader header = readTgaHeader(ar);
    // Image ID and colour map are read past and dropped; the origin bits of
    // the descriptor are not consulted, rows are taken bottom row first.
    SkipExact(ar, bytesBeforePixels(header));
    validateTgaHeader(header);
    Create24ToFill(header.width, header.height);
    if (header.imageType == kTypeTrueColour)
        ReadStoredRows(ar);
    else
        DecodeRunLength(ar);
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

void TgaImage::Write(CArchive& ar, int flags, const JpegSaveOptions*)
{
    if (bitsPerPixel != 24 || (flags & 1))
        ThrowImageException(ImageException::unsupportedVariant);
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
