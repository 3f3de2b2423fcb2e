#include "WorkImage.h"

#include <algorithm>
#include <cstring>

WorkImage::WorkImage(int width, int height, const std::uint8_t* packed)
    : WorkImage(width, height, ByteBuffer())
{
    CopyRows(packed);
}

WorkImage::WorkImage(int width, int height, ByteBuffer packed)
    : width(width), height(height), header{}, bits(nullptr), stride(StrideOf(width)), sourceBits(nullptr)
{
    // Rows without fill: the packed rows already are the picture.
    const bool takeOver = packed && stride == 3 * static_cast<std::int64_t>(width);
    const std::uint64_t bytes = BufferSize();
    // Both buffers are checked before either is reserved: the source copy
    // is touched only later, and the system would grant it now either way.
    AfxCheckMemory(takeOver ? bytes : 2 * bytes);

    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(BufferSize());

    // Reserved now, so that a picture too large for memory fails while it
    // opens; its pages are touched only when the source is first filled.
    m_sourceBits = AfxAllocZeroed(bytes);
    sourceBits = m_sourceBits.get();
    m_sourcePledge.Hold(bytes);
    if (takeOver) {
        m_bits = std::move(packed);
        bits = m_bits.get();
        return;
    }
    m_bits = AfxAllocZeroed(bytes);
    bits = m_bits.get();
    if (packed)
        CopyRows(packed.get());
}

void WorkImage::CopyRows(const std::uint8_t* packed)
{
    // The fill bytes at the end of each row stay 0.
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
    for (int row = 0; row < height; ++row)
        std::memcpy(bits + row * stride, packed + row * rowBytes, rowBytes);
}

void WorkImage::EnsureSource() const
{
    if (!m_sourcePending)
        return;
    std::memcpy(sourceBits, bits, BufferSize());
    m_sourcePending = false;
    m_sourcePledge.Release();
}

std::vector<std::uint8_t> WorkImage::SourceCopy() const
{
    const std::uint8_t* from = m_sourcePending ? bits : sourceBits;
    return std::vector<std::uint8_t>(from, from + BufferSize());
}

void WorkImage::MarkAllChanged()
{
    EnsureSource();
    m_allChanged = true;
    m_written = WholeRect();
}

std::uint8_t* WorkImage::ChangeBits()
{
    MarkAllChanged();
    return bits;
}

void WorkImage::SetSource(const std::uint8_t* rows)
{
    MarkAllChanged();
    std::memcpy(sourceBits, rows, BufferSize());
}

WorkImage::~WorkImage() = default;

void WorkImage::GetDib(BITMAPINFOHEADER* out, std::uint8_t** outBits) const
{
    std::memcpy(out, &header, sizeof header);
    *outBits = bits;
}

void WorkImage::PixelRect::Unite(const PixelRect& other)
{
    if (other.Empty())
        return;
    if (Empty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    bottom = std::min(bottom, other.bottom);
    right = std::max(right, other.right);
    top = std::max(top, other.top);
}

WorkImage::PixelRect WorkImage::TakeWrittenRect()
{
    const PixelRect written = m_written;
    m_written = PixelRect{0, 0, -1, -1};
    return written;
}
