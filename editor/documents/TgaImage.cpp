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

namespace {

// The packets come a byte or three at a time; taking each through the
// archive costs more than decoding it. This reads the archive in large
// pieces instead. Nothing follows the pixel data, so reading ahead past
// the last packet takes nothing another reader would want.
class PacketSource {
public:
    explicit PacketSource(CArchive& ar) : m_ar(ar) {}

    BYTE Byte()
    {
        if (m_cur == m_end)
            Refill();
        return m_buffer[m_cur++];
    }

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
    BYTE m_buffer[64 * 1024];
    std::size_t m_cur = 0;
    std::size_t m_end = 0;
};

} // namespace

void TgaImage::DecodeRunLength(CArchive& ar)
{
    // Packets are not tied to rows; one that would run past the last pixel
    // is cut off there.
    const std::uint64_t total = GetBitsSize();
    std::uint8_t* out = bits.get();
    std::uint64_t pos = 0;
    PacketSource in(ar);
    while (pos < total) {
        const BYTE h = in.Byte();
        const std::uint64_t n = (h & 0x7F) + 1u;
        const std::uint64_t room = (total - pos) / 3;
        const std::uint64_t kept = std::min(n, room);
        if (h & 0x80) {
            BYTE pixel[3];
            in.Take(pixel, 3);
            for (std::uint64_t i = 0; i < kept; ++i, pos += 3)
                std::memcpy(out + pos, pixel, 3);
        } else {
            in.Take(out + pos, 3 * kept);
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
