// PNG files through libpng. Every colour type and depth is read as 24 bits
// (transparency composited over white, gamma and colour profiles ignored);
// pictures are written as 8-bit RGB with their resolution. Both go through
// the document's archive.
#pragma once

#include "Image.h"
#include "ImageException.h"

class PngException : public ImageException {
    DECLARE_DYNAMIC(PngException)
public:
    enum { readFailed = 2, writeFailed = 3 };

    explicit PngException(int cause) : ImageException(cause) {}
    int ReportError(UINT nType = MB_OK, UINT nMessageID = 0) override;

    static const char* MessageOf(int cause);  // null for causes it does not know
};

class PngImage : public Image {
public:
    PngImage() = default;
    PngImage(std::uint32_t width, std::uint32_t height) : Image(width, height, 24) {}

    void Write(CArchive& ar, int flags, const JpegSaveOptions* options) override;
    void Read(CArchive& ar) override;
    bool KeepsPlane(const PlaneLayout& layout) const override;
};
