#include "WorkImage.h"

#include <cstring>

WorkImage::WorkImage(int width, int height, const std::uint8_t* packed)
    : WorkImage(width, height, ByteBuffer())
{
    CopyRows(packed);
}

WorkImage::WorkImage(int width, int height, ByteBuffer packed)
    : width(width), height(height), header{}, bits(nullptr), stride(StrideOf(width)), sourceBits(nullptr)
{
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(BufferSize());

    m_bits = AfxAllocBytes(BufferSize());
    bits = m_bits.get();
    if (packed && stride == 3 * static_cast<std::int64_t>(width)) {
        // Rows without fill: the packed rows already are sourceBits.
        m_sourceBits = std::move(packed);
        sourceBits = m_sourceBits.get();
        std::memcpy(bits, sourceBits, BufferSize());
        return;
    }
    m_sourceBits = AfxAllocZeroed(BufferSize());
    sourceBits = m_sourceBits.get();
    if (packed)
        CopyRows(packed.get());
}

void WorkImage::CopyRows(const std::uint8_t* packed)
{
    // Each row goes into sourceBits (whose fill bytes stay 0) and from there,
    // fill included, into bits while it is still in the cache: both buffers
    // end as a copy of the whole of sourceBits would leave them, with one
    // pass over the picture instead of two.
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
    const auto rowStride = static_cast<std::size_t>(stride);
    for (int row = 0; row < height; ++row) {
        std::uint8_t* source = sourceBits + row * stride;
        std::memcpy(source, packed + row * rowBytes, rowBytes);
        std::memcpy(bits + row * stride, source, rowStride);
    }
}

WorkImage::~WorkImage() = default;

void WorkImage::GetDib(BITMAPINFOHEADER* out, std::uint8_t** outBits) const
{
    std::memcpy(out, &header, sizeof header);
    *outBits = bits;
}
