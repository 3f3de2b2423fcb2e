// TARGA files: true-colour (15, 16, 24 and 32 bits), grey (8 bits, 16 with
// alpha) and colour-mapped pictures, uncompressed and run-length encoded, are
// read in the row order and direction their origin bits give; uncompressed
// 24-bit type-2 files are written.
#pragma once

#include "Image.h"

#include <functional>

class TgaImage : public Image {
public:
    TgaImage() = default;
    TgaImage(std::uint32_t width, std::uint32_t height, int bitsPerPixel) : Image(width, height, bitsPerPixel) {}

    void Write(CArchive& ar, int flags, const JpegSaveOptions* options) override;
    void Read(CArchive& ar) override;
    // Alpha alone: a 32-bit file with 8 attribute bits, or a 16-bit one
    // with its alpha bit where the file was one and every pixel still fits.
    bool KeepsPlane(const PlaneLayout& layout) const override;

private:
    void WriteWithAlpha(CArchive& ar);
    void DecodeRunLength(CArchive& ar);
    // Every other layout: the file's rows one at a time through convert (a
    // row of the file's pixels to 24 bits and the alpha plane's row, when
    // there is one; false when some pixel was not opaque), placed as the
    // descriptor's origin bits say.
    void ReadConverted(CArchive& ar, BYTE descriptor,
                       const std::function<bool(const std::uint8_t*, std::uint8_t*, std::uint8_t*)>& convert,
                       unsigned pixelBytes, bool runLength);
};
