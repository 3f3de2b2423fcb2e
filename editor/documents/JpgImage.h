// JPEG files through libjpeg (API 62), through standard I/O streams rather
// than the archive: reading opens the archive's file again by its path,
// writing goes to a stream on a duplicate of the archive's file descriptor,
// so that it fills the very file the save opened (which may have no name).
#pragma once

#include "Image.h"
#include "ImageException.h"

class JpgException : public ImageException {
    DECLARE_DYNAMIC(JpgException)
public:
    enum { fileNotOpened = 1, readFailed = 2, writeFailed = 3 };

    explicit JpgException(int cause) : ImageException(cause) {}
    int ReportError(UINT nType = MB_OK, UINT nMessageID = 0) override;

    static const char* MessageOf(int cause);  // null for causes it does not know
};

class JpgImage : public Image {
public:
    // The most EXIF one segment holds, which is all a JPEG file may have;
    // a larger one is not written.
    static constexpr std::size_t kExifBytes = 65533 - 6;

    JpgImage() = default;
    JpgImage(std::uint32_t width, std::uint32_t height) : Image(width, height, 24) {}

    void Write(CArchive& ar, int flags, const JpegSaveOptions* options) override;
    void Read(CArchive& ar) override;
};
