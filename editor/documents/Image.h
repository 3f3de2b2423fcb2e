// The content of one picture file during one load or save, in the file's own
// depth: pixel rows bottom row first, packed without fill, and a palette.
#pragma once

#include "LoadProgress.h"
#include "PictureMetadata.h"
#include "PicturePlanes.h"
#include "afxfile.h"
#include "afxmem.h"

#include <cstdint>
#include <string>

// What a file's pixels held beyond the 24-bit picture read from them: the
// picture has blue, green and red in 8 bits, so transparency is composited
// over white and deeper samples are rounded. The reader says what it had to
// drop, so that a save that would lose it from the file can say so first.
struct FileChannels {
    bool alpha = false;  // some pixel was not opaque
    int sampleBits = 8;  // the deepest sample of the file, 8 where they were fewer
    // What a file of 8-bit blue, green and red without alpha cannot hold.
    bool MoreThanThePicture() const { return alpha || sampleBits > 8; }
    friend bool operator==(const FileChannels&, const FileChannels&) = default;
};

// A sample of coverage alpha (0 to 255) over white, rounded.
constexpr std::uint8_t CompositeOverWhite(unsigned sample, unsigned alpha)
{
    return static_cast<std::uint8_t>((sample * alpha + 255 * (255 - alpha) + 127) / 255);
}

struct JpegSaveOptions {
    int quality = 80;  // 0 to 100; anything else means 80
    BOOL progressive = FALSE;
};

class Image {
public:
    Image() = default;
    // Throws ImageException (unsupportedVariant) for a depth other than
    // 1, 4, 8 or 24.
    Image(std::uint32_t width, std::uint32_t height, int bitsPerPixel);
    virtual ~Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    virtual void Write(CArchive& ar, int flags, const JpegSaveOptions* options) = 0;
    virtual void Read(CArchive& ar) = 0;

    void Clear();
    void Create1(std::uint32_t width, std::uint32_t height);
    void Create4(std::uint32_t width, std::uint32_t height);
    void Create8(std::uint32_t width, std::uint32_t height);
    void Create24(std::uint32_t width, std::uint32_t height);
    // For a reader that writes every byte of the rows before it returns
    // (or throws): the rows are not cleared first, which makes them cheaper
    // to fill.
    void Create24ToFill(std::uint32_t width, std::uint32_t height);
    void Load(CArchive& ar);
    // For readers, before they create the picture: throws CMemoryException*
    // unless the system can give its rows in the file's depth and the work
    // image with its source copy that opening builds from them, and
    // extraBytes that the reader needs beside them.
    static void CheckRoomToOpen(std::uint64_t width, std::uint64_t height, int depth, std::uint64_t extraBytes = 0);
    void ConvertTo24();

    void SetResolution(int x, int y)
    {
        xPelsPerMeter = x;
        yPelsPerMeter = y;
    }
    void GetResolution(int* x, int* y) const
    {
        *x = xPelsPerMeter;
        *y = yPelsPerMeter;
    }
    std::uint32_t GetWidth() const { return width; }
    std::uint32_t GetHeight() const { return height; }
    int GetBitsPerPixel() const { return bitsPerPixel; }
    std::uint8_t* GetBits() const { return bits.get(); }
    // Hands the pixel rows over; the image is left without them.
    ByteBuffer ReleaseBits()
    {
        prefetch.Stop();
        heldPrefetchBytes = 0;
        return std::move(bits);
    }
    // Saving: a 24-bit picture of w × h pixels whose rows are not copied
    // into bits but written from where they lie, row i (bottom row first)
    // at rows + i · stride; stride is at least 3 · w, the rest of each row
    // its fill. The rows must outlive the Write.
    void BorrowRows(std::uint32_t w, std::uint32_t h, const std::uint8_t* rows, std::int64_t stride);
    // The extra plane (PicturePlanes.h): height rows of layout.Bytes() · width
    // bytes without fill, bottom row first, made by the reader beside bits.
    void CreateExtra(const PlaneLayout& layout);
    const PlaneLayout& GetPlaneLayout() const { return planeLayout; }
    std::uint8_t* GetExtra() const { return extra.get(); }
    ByteBuffer ReleaseExtra() { return std::move(extra); }
    // Saving: the plane's rows as they lie, row i at rows + i · stride.
    void BorrowExtra(const PlaneLayout& layout, const std::uint8_t* rows, std::int64_t stride);
    const std::uint8_t* ExtraRowToWrite(std::uint32_t i) const
    {
        return borrowedExtra ? borrowedExtra + i * borrowedExtraStride
                             : extra.get() + i * static_cast<std::int64_t>(planeLayout.Bytes()) * width;
    }
    // Whether this format's writer keeps a plane of that layout; a plane it
    // does not keep is flattened into the picture before it writes.
    virtual bool KeepsPlane(const PlaneLayout&) const { return false; }
    // Row i, bottom row first, of what Write writes: the borrowed rows or bits.
    const std::uint8_t* RowToWrite(std::uint32_t i) const
    {
        return borrowedRows ? borrowedRows + i * borrowedStride : bits.get() + i * rowBytes;
    }
    // Bytes from one row to write to the next.
    std::int64_t RowStrideToWrite() const { return borrowedRows ? borrowedStride : rowBytes; }
    const std::uint8_t* GetPalette() const { return palette.get(); }
    int GetPaletteSize() const { return paletteSize; }
    std::int64_t GetRowBytes() const { return rowBytes; }
    // rowBytes · height, the size of bits.
    std::uint64_t GetBitsSize() const { return static_cast<std::uint64_t>(rowBytes) * height; }
    // A fault the reader met and read past (empty when there was none), in
    // words for the user.
    const std::string& GetWarning() const { return warning; }
    // What the file held that the picture does not.
    const FileChannels& GetFileChannels() const { return fileChannels; }
    // The open's progress, or null (as for every other use); readers report
    // their finished rows to it.
    void SetProgress(LoadProgress* p) { progress = p; }
    // For readers between rows (a progressive JPEG's scans): whether the
    // open has been cancelled, and the exception that ends it.
    bool IsCancelled() const { return progress && progress->IsCancelled(); }
    void ThrowIfCancelled() const
    {
        if (progress)
            progress->ThrowIfCancelled();
    }
    // For readers: the first rows of the file, counted in the file's order,
    // hold their final pixels. Throws LoadCancelledException when the open
    // has been cancelled.
    void ReportRows(std::uint32_t rows, bool topFirst) const
    {
        if (!progress)
            return;
        StartHeldPrefetch();
        // Rows stored on their side or upside down are shown once they are
        // upright; until then only a cancel is looked for.
        if (orientation != 1)
            progress->ThrowIfCancelled();
        else
            progress->RowsDone(*this, GetHeight(), rows, topFirst);
    }

    // For readers that can show the whole picture between their passes
    // (a progressive JPEG's scans, an interlaced PNG's): whether anyone
    // watches them. Rows stored turned are shown once upright, not before.
    bool ShowsPasses() const { return progress && orientation == 1; }
    // Every row holds the pixels of pass now. Throws LoadCancelledException
    // when the open has been cancelled.
    void ReportPass(const LoadProgress::Pass& pass) const
    {
        StartHeldPrefetch();
        if (ShowsPasses())
            progress->PassDone(*this, GetHeight(), pass);
        else
            ThrowIfCancelled();
    }
    // Around writing rows that have been reported before (not held across
    // a report).
    void BeginRewrite() const
    {
        if (progress)
            progress->BeginRewrite();
    }
    void EndRewrite() const
    {
        if (progress)
            progress->EndRewrite();
    }

    // What the file carries beside the pixels: the reader fills it, the
    // document keeps it, the writer writes what its format can hold.
    const PictureMetadata& GetMetadata() const { return metadata; }
    PictureMetadata TakeMetadata() { return std::move(metadata); }
    void SetMetadata(PictureMetadata m) { metadata = std::move(m); }

protected:
    // Reads all of bits, bottom row first, as the file holds them: in one
    // piece, or in bands reported as they come when the open reports progress.
    void ReadStoredRows(CArchive& ar);
    void CreateIndexed(std::uint32_t width, std::uint32_t height, int depth, int entries, bool cleared = true);
    // For readers, before they create the rows: the picture is stored with
    // this EXIF Orientation, and the open turns it upright once it is read.
    void SetOrientation(int o) { orientation = o; }
    int GetOrientation() const { return orientation; }
    // The 24-bit rows turned as the Orientation says, and reported whole;
    // returns the Orientation they were turned from (1: none).
    int MakeUpright();
    // For readers that take long before their rows exist (a progressive
    // JPEG's scans): the picture's size is reported, with no rows yet.
    void ReportSize(std::uint32_t w, std::uint32_t h);

    ByteBuffer bits;
    ByteBuffer palette;  // paletteSize entries of blue, green, red, reserved
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitsPerPixel = 0;
    std::int64_t rowBytes = 0;
    int paletteSize = 0;
    int xPelsPerMeter = 11811;  // 300 dots per inch
    int yPelsPerMeter = 11811;
    std::string warning;
    FileChannels fileChannels;
    const std::uint8_t* borrowedRows = nullptr;
    std::int64_t borrowedStride = 0;
    ByteBuffer extra;
    PlaneLayout planeLayout;
    const std::uint8_t* borrowedExtra = nullptr;
    std::int64_t borrowedExtraStride = 0;
    LoadProgress* progress = nullptr;
    PictureMetadata metadata;
    int orientation = 1;
    // The prefetch of the rows' pages waits while a window waits for the
    // first rows (StartHeldPrefetch); it never touches their content.
    void StartHeldPrefetch() const
    {
        if (heldPrefetchBytes > 0 && progress && progress->AreFirstRowsShown()) {
            prefetch.Start(bits.get(), heldPrefetchBytes);
            heldPrefetchBytes = 0;
        }
    }

    // After bits, so that it stops before they go.
    mutable AfxPagePrefetch prefetch;
    mutable std::uint64_t heldPrefetchBytes = 0;  // from the start of bits
};

// Reads exactly count bytes or throws the end-of-file archive exception.
void ReadExact(CArchive& ar, void* buffer, std::uint64_t count);
// Reads past count bytes or throws the end-of-file archive exception.
void SkipExact(CArchive& ar, std::uint64_t count);
// Writes count bytes in pieces the archive can take.
void WriteAll(CArchive& ar, const void* buffer, std::uint64_t count);
