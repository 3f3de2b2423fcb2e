// The picture below 1:1 as a view shows it: each zoomed pixel the area
// average of the picture pixels it covers (a box filter, partly covered
// pixels counted by the part covered), kept as a 24-bit bottom-up DIB so that
// it is drawn as the picture itself is. A step brings up to date only the
// zoomed pixels over what it changed.
#pragma once

#include "ViewZoom.h"
#include "afxtypes.h"

#include <cstdint>
#include <vector>

class WorkImage;

class ZoomCache {
public:
    // 24-bit rows a cache is computed from, bottom row first.
    struct Source {
        int width = 0;
        int height = 0;
        std::int64_t stride = 0;
        const std::uint8_t* bits = nullptr;
    };
    static Source SourceOf(const WorkImage& image);

    // The whole cache from the working pixels, at zoom z (below 1), the
    // rows split over up to `threads` threads (0: one per core).
    void Rebuild(const WorkImage& image, ZoomFactor z, unsigned threads = 0);
    void Rebuild(const Source& source, ZoomFactor z, unsigned threads = 0);
    // The zoomed pixels that show picture pixels [left, right) × [top, bottom)
    // (rows from the top), computed again from the working pixels.
    void Refresh(const WorkImage& image, int left, int top, int right, int bottom);
    // A picture still being read: the cache of a width × height picture at
    // zoom z, black until its rows are computed.
    void Prepare(int width, int height, ZoomFactor z);
    // Computes the zoomed rows whose picture rows all lie in [top, bottom)
    // (from the top) of source, the only rows it may read, and gives them
    // as [first, last).
    void ComputeWithin(const Source& source, int top, int bottom, int& first, int& last);
    void Clear();

    bool IsEmpty() const { return m_bits.empty(); }
    ZoomFactor GetZoom() const { return m_zoom; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::int64_t Stride() const { return m_stride; }
    const std::uint8_t* Bits() const { return m_bits.data(); }
    std::uint64_t Bytes() const { return m_bits.size(); }
    BITMAPINFOHEADER Header() const;

private:
    // Which picture pixels one zoomed column (or row) covers, and by how much.
    struct Cover {
        int first;    // first picture pixel
        int count;    // how many
        int weights;  // offset of their weights in m_weights
        int total;    // the sum of those weights
    };
    static void Covers(int pictureLength, int zoomedLength, ZoomFactor z, std::vector<Cover>& covers,
                       std::vector<std::uint32_t>& weights);
    // Zoomed rows [row0, row1), columns [col0, col1), from the top.
    void Compute(const Source& image, int row0, int row1, int col0, int col1);

    ZoomFactor m_zoom{1, 1};
    int m_width = 0;
    int m_height = 0;
    std::int64_t m_stride = 0;
    std::vector<std::uint8_t> m_bits;
    std::vector<Cover> m_columns, m_rows;
    std::vector<std::uint32_t> m_columnWeights, m_rowWeights;
    bool m_bUnitWeights = true;  // every weight 1: the zoom is 1/n
};
