#include "Image.h"

#include "ImageException.h"
#include "WorkImage.h"

#include <algorithm>
#include <climits>

Image::Image(std::uint32_t width, std::uint32_t height, int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: Create1(width, height); break;
    case 4: Create4(width, height); break;
    case 8: Create8(width, height); break;
    case 24: Create24(width, height); break;
    default: ThrowImageException(ImageException::unsupportedVariant);
    }
}

void Image::Clear()
{
    prefetch.Stop();
    heldPrefetchBytes = 0;
    bits.reset();
    palette.reset();
    width = height = 0;
    bitsPerPixel = 0;
    rowBytes = 0;
    warning.clear();
    fileChannels = FileChannels();
    borrowedRows = nullptr;
    borrowedStride = 0;
    extra.reset();
    planeLayout = PlaneLayout();
    borrowedExtra = nullptr;
    borrowedExtraStride = 0;
}

void Image::CreateExtra(const PlaneLayout& layout)
{
    planeLayout = layout;
    extra = layout.Empty()
                ? ByteBuffer()
                : AfxAllocBytes(AfxPictureBytes(width, height, 8 * static_cast<unsigned>(layout.Bytes()), 1).bytes);
}

void Image::BorrowExtra(const PlaneLayout& layout, const std::uint8_t* rows, std::int64_t stride)
{
    planeLayout = layout;
    borrowedExtra = rows;
    borrowedExtraStride = stride;
}

void Image::BorrowRows(std::uint32_t w, std::uint32_t h, const std::uint8_t* rows, std::int64_t stride)
{
    Clear();
    width = w;
    height = h;
    bitsPerPixel = 24;
    paletteSize = 0;
    rowBytes = 3 * static_cast<std::int64_t>(w);
    borrowedRows = rows;
    borrowedStride = stride;
}

void Image::CreateIndexed(std::uint32_t w, std::uint32_t h, int depth, int entries, bool cleared)
{
    // Rows are packed: no alignment beyond the byte.
    const AfxPictureSize size = AfxPictureBytes(w, h, static_cast<unsigned>(depth), 1);
    if (progress && bits)
        progress->RowsMoving();
    Clear();
    palette = entries ? AfxAllocZeroed(4 * static_cast<std::uint64_t>(entries)) : ByteBuffer();
    bits = cleared ? AfxAllocZeroed(size.bytes) : AfxAllocBytes(size.bytes);
    width = w;
    height = h;
    bitsPerPixel = depth;
    paletteSize = entries;
    rowBytes = static_cast<std::int64_t>(size.rowBytes);
    // Every big read wants the rest of the pages ready before the reader
    // gets there, whether or not anyone watches its rows come. Right after
    // another program freed its memory, though, the kernel compacts memory
    // to give huge pages, in the prefetch and in the reader, and the window
    // that waits for the first rows waits for that: a watched read of a big
    // picture has its first rows (at either end, where the readers start)
    // in small pages and prefetches the rest only once they are shown.
    constexpr std::uint64_t kFirstRowsBytes = std::uint64_t{64} << 20;
    heldPrefetchBytes = 0;
    if (progress && size.bytes > 2 * kFirstRowsBytes) {
        AfxPreferSmallPages(bits.get(), kFirstRowsBytes);
        AfxPreferSmallPages(bits.get() + size.bytes - kFirstRowsBytes, kFirstRowsBytes);
        heldPrefetchBytes = size.bytes - kFirstRowsBytes;
    } else {
        prefetch.Start(bits.get(), size.bytes);
    }
    // The size is known before the first row is.
    ReportRows(0, true);
}

void Image::ReportSize(std::uint32_t w, std::uint32_t h)
{
    if (bits)
        return;
    width = w;
    height = h;
    ReportRows(0, true);
}

void Image::Create1(std::uint32_t w, std::uint32_t h)
{
    CreateIndexed(w, h, 1, 2);
    palette[4] = palette[5] = palette[6] = 255;
}

void Image::Create4(std::uint32_t w, std::uint32_t h)
{
    CreateIndexed(w, h, 4, 16);
}

void Image::Create8(std::uint32_t w, std::uint32_t h)
{
    CreateIndexed(w, h, 8, 256);
}

void Image::Create24(std::uint32_t w, std::uint32_t h)
{
    CreateIndexed(w, h, 24, 0);
}

void Image::Create24ToFill(std::uint32_t w, std::uint32_t h)
{
    CreateIndexed(w, h, 24, 0, false);
}

void Image::CheckRoomToOpen(std::uint64_t w, std::uint64_t h, int depth, std::uint64_t extraBytes)
{
    const std::uint64_t rows = AfxPictureBytes(w, h, static_cast<unsigned>(depth), 1, false).bytes;
    const std::uint64_t work = WorkImage::BytesFor(w, h);
    std::uint64_t need;
    if (__builtin_add_overflow(rows, work, &need) || __builtin_add_overflow(need, work, &need) ||
        __builtin_add_overflow(need, extraBytes, &need))
        AfxThrowMemoryException();
    AfxCheckMemory(need);
}

void Image::Load(CArchive& ar)
{
    metadata = PictureMetadata();
    orientation = 1;
    Clear();
    Read(ar);
    const int turnedFrom = MakeUpright();
    if (!metadata.exif.empty())
        ExifMakeUpright(metadata.exif, turnedFrom);
}

int Image::MakeUpright()
{
    if (orientation == 1 || bitsPerPixel != 24 || !bits) {
        orientation = 1;
        return 1;
    }
    const int turnedFrom = orientation;
    ByteBuffer upright = AfxAllocBytes(GetBitsSize());
    if (extra) {
        // The plane first, while width and height are still the stored ones.
        ByteBuffer plane = AfxAllocBytes(static_cast<std::uint64_t>(planeLayout.Bytes()) * width * height);
        std::uint32_t w = width, h = height;
        OrientRows(extra.get(), plane.get(), w, h, orientation, planeLayout.Bytes());
        extra = std::move(plane);
    }
    OrientRows(bits.get(), upright.get(), width, height, orientation);
    prefetch.Stop();
    heldPrefetchBytes = 0;
    if (progress)
        progress->RowsMoving();
    bits = std::move(upright);
    rowBytes = 3 * static_cast<std::int64_t>(width);
    orientation = 1;
    ReportRows(0, true);
    ReportRows(height, true);
    return turnedFrom;
}

void Image::ReadStoredRows(CArchive& ar)
{
    if (!progress) {
        ReadExact(ar, bits.get(), GetBitsSize());
        return;
    }
    // Bands of about a megabyte: often enough for the rows to appear
    // smoothly, seldom enough to cost nothing beside the reading.
    constexpr std::uint64_t kBandBytes = 1u << 20;
    const auto rb = static_cast<std::uint64_t>(rowBytes);
    const std::uint64_t rowsPerBand = std::max<std::uint64_t>(1, kBandBytes / std::max<std::uint64_t>(rb, 1));
    for (std::uint64_t y = 0; y < height;) {
        const std::uint64_t rows = std::min<std::uint64_t>(rowsPerBand, height - y);
        ReadExact(ar, bits.get() + y * rb, rows * rb);
        y += rows;
        ReportRows(static_cast<std::uint32_t>(y), false);
    }
}

void Image::ConvertTo24()
{
    if (bitsPerPixel == 24)
        return;
    if (bitsPerPixel != 8 && bitsPerPixel != 4)
        ThrowImageException(ImageException::notConvertible);

    // The indices are spread to their colours in their own buffer, grown to
    // the 24-bit rows: from the last pixel back, each pixel's colour lands
    // at or after every index still to be read. A big picture is so never
    // held in both depths at once.
    const AfxPictureSize outSize = AfxPictureBytes(width, height, 24, 1);
    const auto inRowBytes = static_cast<std::uint64_t>(rowBytes);
    prefetch.Stop();
    heldPrefetchBytes = 0;
    AfxResizeBytes(bits, outSize.bytes);
    const std::uint8_t* pal = palette.get();
    std::uint8_t* const data = bits.get();
    const auto spread = [&](auto indexAt) {
        for (std::uint64_t row = height; row-- > 0;) {
            const std::uint8_t* in = data + row * inRowBytes;
            std::uint8_t* o = data + row * outSize.rowBytes;
            for (std::uint64_t x = width; x-- > 0;) {
                const std::uint8_t* entry = pal + 4 * indexAt(in, x);
                std::uint8_t* const pixel = o + 3 * x;
                pixel[2] = entry[2];
                pixel[1] = entry[1];
                pixel[0] = entry[0];
            }
        }
    };
    if (bitsPerPixel == 8)
        spread([](const std::uint8_t* in, std::uint64_t x) -> unsigned { return in[x]; });
    else  // the left pixel of a pair is the high-order nibble
        spread([](const std::uint8_t* in, std::uint64_t x) -> unsigned {
            return (x & 1) ? (in[x / 2] & 0x0F) : (in[x / 2] >> 4);
        });
    palette.reset();
    paletteSize = 0;
    rowBytes = static_cast<std::int64_t>(outSize.rowBytes);
    bitsPerPixel = 24;
}

void ReadExact(CArchive& ar, void* buffer, std::uint64_t count)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const UINT piece = static_cast<UINT>(std::min<std::uint64_t>(count, 1u << 30));
        if (ar.Read(out, piece) != piece)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        out += piece;
        count -= piece;
    }
}

void SkipExact(CArchive& ar, std::uint64_t count)
{
    std::uint8_t scratch[4096];
    while (count > 0) {
        const std::uint64_t piece = std::min<std::uint64_t>(count, sizeof scratch);
        ReadExact(ar, scratch, piece);
        count -= piece;
    }
}

void WriteAll(CArchive& ar, const void* buffer, std::uint64_t count)
{
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        const UINT piece = static_cast<UINT>(std::min<std::uint64_t>(count, 1u << 30));
        ar.Write(in, piece);
        in += piece;
        count -= piece;
    }
}
