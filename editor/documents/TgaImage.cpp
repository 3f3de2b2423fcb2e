#include "TgaImage.h"

#include "ImageException.h"
#include "PacketSource.h"

#include <algorithm>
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
    ar >> h.idLength >> h.colourMapType >> h.imageType >> h.colourMapFirst >> h.colourMapLength
       >> h.colourMapEntrySize >> h.xOrigin >> h.yOrigin >> h.width >> h.height >> h.pixelDepth >> h.descriptor;
    return h;
}

// The image ID and the colour map lie between the header and the pixels.
std::uint64_t bytesBeforePixels(const TgaHeader& h)
{
    return h.idLength + (h.colourMapType != 0 ? static_cast<std::uint64_t>(h.colourMapEntrySize / 8) * h.colourMapLength : 0);
}

// Throws why the picture cannot be read: the format's exception for what
// the reader does not take, the memory exception for a picture the system
// cannot hold. Nothing is reserved before it has passed.
void validateTgaHeader(const TgaHeader& h)
{
    if (h.pixelDepth != 24 || (h.imageType != kTypeTrueColour && h.imageType != kTypeTrueColourRle))
        ThrowImageException(ImageException::unsupportedVariant);
    Image::CheckRoomToOpen(h.width, h.height, 24);
}

} // namespace

void TgaImage::Read(CArchive& ar)
{
    const TgaHeader header = readTgaHeader(ar);
    // Image ID and colour map are read past and dropped; the origin bits of
    // the descriptor are not consulted, rows are taken bottom row first.
    SkipExact(ar, bytesBeforePixels(header));
    validateTgaHeader(header);
    Create24ToFill(header.width, header.height);
    if (header.imageType == kTypeTrueColour)
        ReadExact(ar, bits.get(), GetBitsSize());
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

} // namespace

void TgaImage::DecodeRunLength(CArchive& ar)
{
    // Packets are not tied to rows; one that would run past the last pixel
    // is cut off there.
    const std::uint64_t total = GetBitsSize();
    std::uint8_t* out = bits.get();
    std::uint64_t pos = 0;
    PacketSource in(ar);
    // The largest packet: its header and 128 raw pixels.
    constexpr std::size_t kLargestPacket = 1 + 3 * 128;
    while (pos < total) {
        std::size_t available;
        const BYTE* const window = in.Window(available);
        if (available >= kLargestPacket) {
            // Whole packets from the read-ahead, with no check per byte.
            const BYTE* p = window;
            const BYTE* const last = window + (available - kLargestPacket);
            bool cut = false;
            while (p <= last && pos < total) {
                const BYTE h = *p++;
                const std::uint64_t count = (h & 0x7Fu) + 1u;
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
