// Windows bitmap files: 32-, 24- and 16-bit (also with bit fields and an
// alpha mask), 8-bit (uncompressed and RLE8), 4-bit and 1-bit pictures with an
// info header of 40 bytes or one of its later versions, bottom-up or
// top-down, are read, with the colour profile a version 5 header holds;
// 24-bit ones are written bottom-up with the 40-byte header, or with a
// version 5 header where they carry a profile.
#pragma once

#include "Image.h"

#include <array>
#include <functional>

class BmpImage : public Image {
public:
    BmpImage() = default;
    BmpImage(std::uint32_t width, std::uint32_t height, int bitsPerPixel) : Image(width, height, bitsPerPixel) {}

    void Write(CArchive& ar, int flags, const JpegSaveOptions* options) override;
    void Read(CArchive& ar) override;
    // Alpha alone, written as 32 bits with an alpha mask.
    bool KeepsPlane(const PlaneLayout& layout) const override;

private:
    void ReadRows(CArchive& ar);
    // The file's rows of fileRowBytes (and their fill), in the file's
    // order, each through convert into the picture's row.
    void ReadRowsThrough(CArchive& ar, std::size_t fileRowBytes,
                         const std::function<void(const std::uint8_t*, std::uint8_t*)>& convert);
    void ReadOneBitRows(CArchive& ar);
    // 16- or 32-bit pixels of red, green, blue and alpha masks (alpha 0: none).
    void ReadFieldRows(CArchive& ar, int depth, const std::array<DWORD, 4>& masks);
    void DecodeRle8(CArchive& ar);
    void WriteRows(CArchive& ar, int fill);
    void WriteWithAlpha(CArchive& ar);
    // The bytes of one of the file's rows, fill included.
    std::uint64_t FileRowBytes() const;
    // Where the file's row y (in the file's order) goes.
    std::uint8_t* FileRow(std::uint32_t y) const;

    bool m_topDown = false;
    WORD m_fileBitCount = 0;
};
