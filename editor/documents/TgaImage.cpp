#include "TgaImage.h"

#include "ImageException.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr BYTE typeTrueColour = 2;
constexpr BYTE typeTrueColourRle = 10;

} // namespace

void TgaImage::Read(CArchive& ar)
{
    BYTE idLength, colourMapType, imageType, colourMapEntrySize, pixelDepth, descriptor;
    WORD colourMapFirst, colourMapLength, xOrigin, yOrigin, fileWidth, fileHeight;
    ar >> idLength >> colourMapType >> imageType >> colourMapFirst >> colourMapLength >> colourMapEntrySize
       >> xOrigin >> yOrigin >> fileWidth >> fileHeight >> pixelDepth >> descriptor;

    // Image ID and colour map are read past and dropped; the origin bits of
    // the descriptor are not consulted, rows are taken bottom row first.
    std::vector<BYTE> skipped(idLength);
    ReadExact(ar, skipped.data(), skipped.size());
    if (colourMapType != 0) {
        skipped.resize(static_cast<std::size_t>(colourMapEntrySize / 8) * colourMapLength);
        ReadExact(ar, skipped.data(), skipped.size());
    }

    if (pixelDepth != 24)
        ThrowImageException(ImageException::unsupportedVariant);
    if (imageType == typeTrueColour) {
        Create24(fileWidth, fileHeight);
        ReadExact(ar, bits.get(), GetBitsSize());
    } else if (imageType == typeTrueColourRle) {
        Create24(fileWidth, fileHeight);
        DecodeRunLength(ar);
    } else {
        ThrowImageException(ImageException::unsupportedVariant);
    }
}

void TgaImage::DecodeRunLength(CArchive& ar)
{
    // Packets are not tied to rows; one that would run past the last pixel
    // is cut off there.
    const std::uint64_t total = GetBitsSize();
    std::uint8_t* out = bits.get();
    std::uint64_t pos = 0;
    while (pos < total) {
        BYTE h;
        ar >> h;
        const std::uint64_t n = (h & 0x7F) + 1u;
        const std::uint64_t room = (total - pos) / 3;
        const std::uint64_t kept = std::min(n, room);
        if (h & 0x80) {
            BYTE pixel[3];
            ReadExact(ar, pixel, 3);
            for (std::uint64_t i = 0; i < kept; ++i, pos += 3)
                std::memcpy(out + pos, pixel, 3);
        } else {
            ReadExact(ar, out + pos, 3 * kept);
            pos += 3 * kept;
        }
        if (kept < n)
            break;
    }
}

void TgaImage::Write(CArchive& ar, int flags, const JpegSaveOptions*)
{
    if (bitsPerPixel != 24 || (flags & 1))
        ThrowImageException(ImageException::unsupportedVariant);
    ar << BYTE(0) << BYTE(0) << typeTrueColour << WORD(0) << WORD(0) << BYTE(24) << WORD(0) << WORD(0)
       << static_cast<WORD>(width) << static_cast<WORD>(height) << BYTE(24) << BYTE(0);
    WriteAll(ar, bits.get(), GetBitsSize());
}
