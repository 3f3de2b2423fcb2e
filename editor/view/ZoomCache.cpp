#include "ZoomCache.h"

#include "WorkImage.h"
#include "WorkerPool.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void ZoomCache::Covers(int pictureLength, int zoomedLength, ZoomFactor z, std::vector<Cover>& covers,
                       std::vector<std::uint32_t>& weights)
{
    // In units of 1 / num picture pixels: zoomed pixel i spans
    // [i · den, (i + 1) · den), picture pixel j spans [j · num, (j + 1) · num).
    covers.clear();
    weights.clear();
    const std::int64_t limit = static_cast<std::int64_t>(pictureLength) * z.num;
    for (int i = 0; i < zoomedLength; ++i) {
        const std::int64_t from = static_cast<std::int64_t>(i) * z.den;
        const std::int64_t to = std::min(from + z.den, limit);
        Cover c{static_cast<int>(from / z.num), 0, static_cast<int>(weights.size()), 0};
        for (std::int64_t j = c.first; j * z.num < to; ++j) {
            const std::int64_t w = std::min(to, (j + 1) * z.num) - std::max(from, j * z.num);
            weights.push_back(static_cast<std::uint32_t>(w));
            c.total += static_cast<int>(w);
            ++c.count;
        }
        covers.push_back(c);
    }
}

BITMAPINFOHEADER ZoomCache::Header() const
{
    return WorkImage::HeaderFor(m_width, m_height);
}

void ZoomCache::Clear()
{
    m_bits = {};
    m_columns = {};
    m_rows = {};
    m_columnWeights = {};
    m_rowWeights = {};
    m_width = m_height = 0;
    m_stride = 0;
    m_zoom = {1, 1};
}

ZoomCache::Source ZoomCache::SourceOf(const WorkImage& image)
{
    return Source{image.width, image.height, image.stride, image.Bits()};
}

void ZoomCache::Prepare(int width, int height, ZoomFactor z)
{
    m_zoom = z;
    m_width = ZoomedLength(width, z);
    m_height = ZoomedLength(height, z);
    m_stride = WorkImage::StrideOf(m_width);
    m_bits.assign(static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(m_height), 0);
    Covers(width, m_width, z, m_columns, m_columnWeights);
    Covers(height, m_height, z, m_rows, m_rowWeights);
    m_bUnitWeights = z.num == 1;
}

void ZoomCache::Rebuild(const WorkImage& image, ZoomFactor z, unsigned threads)
{
    Rebuild(SourceOf(image), z, threads);
}

void ZoomCache::Rebuild(const Source& image, ZoomFactor z, unsigned threads)
{
    Prepare(image.width, image.height, z);
    if (threads == 0)
        threads = WorkerPool::Instance().Threads();
    threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max(1, m_height / 8)));
    if (threads <= 1) {
        Compute(image, 0, m_height, 0, m_width);
        return;
    }
    // Bands of rows on the worker pool, a few for each thread so that a
    // slow one holds up little; each writes only its own rows. Where the
    // pool has no threads, the calling thread computes every band.
    const unsigned bands = std::min<unsigned>(4 * threads, static_cast<unsigned>(m_height));
    WorkerPool::Instance().Run(bands, [&](std::size_t band) {
        const int row0 = static_cast<int>(static_cast<std::int64_t>(m_height) * static_cast<std::int64_t>(band) /
                                          bands);
        const int row1 = static_cast<int>(static_cast<std::int64_t>(m_height) * static_cast<std::int64_t>(band + 1) /
                                          bands);
        Compute(image, row0, row1, 0, m_width);
    });
}

void ZoomCache::Refresh(const WorkImage& image, int left, int top, int right, int bottom)
{
    if (m_bits.empty())
        return;
    int col0, col1, row0, row1;
    ZoomedSpan(std::max(left, 0), std::min(right, image.width), m_zoom, col0, col1);
    ZoomedSpan(std::max(top, 0), std::min(bottom, image.height), m_zoom, row0, row1);
    col1 = std::min(col1, m_width);
    row1 = std::min(row1, m_height);
    if (col0 < col1 && row0 < row1)
        Compute(SourceOf(image), row0, row1, col0, col1);
}

void ZoomCache::ComputeWithin(const Source& source, int top, int bottom, int& first, int& last)
{
    // The covers run down the picture: the rows inside the band are one run.
    const auto inside = [&](const Cover& c) { return c.first >= top && c.first + c.count <= bottom; };
    first = 0;
    while (first < m_height && !inside(m_rows[static_cast<std::size_t>(first)]))
        ++first;
    last = first;
    while (last < m_height && inside(m_rows[static_cast<std::size_t>(last)]))
        ++last;
    if (first < last)
        Compute(source, first, last, 0, m_width);
}

namespace {

// acc[j] += weight · in[j] for n bytes: the rows of a zoomed row summed
// column by column, sixteen bytes at a time. A sum stays below 2^16: a
// zoomed row covers at most 64 picture rows, each weighted at most by the
// zoom's numerator (2 for 2/3), times 255.
void AddRow(std::uint16_t* acc, const std::uint8_t* in, std::size_t n, std::uint16_t weight)
{
    std::size_t j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
    for (; j + 16 <= n; j += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j));
        __m128i lo = _mm_unpacklo_epi8(bytes, zero);
        __m128i hi = _mm_unpackhi_epi8(bytes, zero);
        if (weight != 1) {
            lo = _mm_mullo_epi16(lo, w);
            hi = _mm_mullo_epi16(hi, w);
        }
        __m128i* a = reinterpret_cast<__m128i*>(acc + j);
        _mm_storeu_si128(a, _mm_add_epi16(_mm_loadu_si128(a), lo));
        _mm_storeu_si128(a + 1, _mm_add_epi16(_mm_loadu_si128(a + 1), hi));
    }
#endif
    for (; j < n; ++j)
        acc[j] = static_cast<std::uint16_t>(acc[j] + weight * in[j]);
}

// The channel sums of count pixels of acc, three values a pixel; N, when
// not 0, is count known at compile time, so that the loop unrolls.
template <int N>
inline void SumPixels(const std::uint16_t* a, int count, std::uint32_t& b, std::uint32_t& g, std::uint32_t& r)
{
    const int n = N ? N : count;
    for (int k = 0; k < n; ++k, a += 3) {
        b += a[0];
        g += a[1];
        r += a[2];
    }
}

// Unit weights (zoom 1/n): the sums of each zoomed column's pixels.
template <int N>
void SumColumns(const std::uint16_t* acc, const int* firsts, const int* counts, int columns, std::uint32_t* sums)
{
    for (int i = 0; i < columns; ++i, sums += 3) {
        std::uint32_t b = 0, g = 0, r = 0;
        const std::uint16_t* a = acc + 3 * static_cast<std::ptrdiff_t>(firsts[i]);
        if (counts[i] == N)
            SumPixels<N>(a, N, b, g, r);
        else
            SumPixels<0>(a, counts[i], b, g, r);
        sums[0] = b;
        sums[1] = g;
        sums[2] = r;
    }
}

}  // namespace

void ZoomCache::Compute(const Source& image, int row0, int row1, int col0, int col1)
{
    if (row0 >= row1 || col0 >= col1)
        return;
    const std::uint8_t* bits = image.bits;
    // The picture columns the zoomed columns cover, first summed down each
    // zoomed row's picture rows (contiguous bytes, so the sums run sixteen
    // at a time), then across each zoomed column. The same integer sums as
    // across first and then down, in another order: the same means.
    const Cover& firstColumn = m_columns[static_cast<std::size_t>(col0)];
    const Cover& lastColumn = m_columns[static_cast<std::size_t>(col1 - 1)];
    const int from = firstColumn.first;
    const std::size_t bytes = 3 * static_cast<std::size_t>(lastColumn.first + lastColumn.count - from);
    std::vector<std::uint16_t> acc(bytes);
    const int columns = col1 - col0;
    std::vector<std::uint32_t> sums(3 * static_cast<std::size_t>(columns));
    // Where each zoomed column starts in acc, and how many pixels it sums.
    std::vector<int> firsts0(static_cast<std::size_t>(columns)), counts0(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        const Cover& cc = m_columns[static_cast<std::size_t>(col0) + static_cast<std::size_t>(i)];
        firsts0[static_cast<std::size_t>(i)] = cc.first - from;
        counts0[static_cast<std::size_t>(i)] = cc.count;
    }
    for (int r = row0; r < row1; ++r) {
        const Cover& rc = m_rows[static_cast<std::size_t>(r)];
        std::fill(acc.begin(), acc.end(), std::uint16_t{0});
        for (int k = 0; k < rc.count; ++k) {
            // Picture rows run bottom-up in memory.
            const std::uint8_t* in = bits +
                                     static_cast<std::int64_t>(image.height - 1 - (rc.first + k)) * image.stride +
                                     3 * static_cast<std::int64_t>(from);
            const std::uint32_t wy = m_rowWeights[static_cast<std::size_t>(rc.weights) + static_cast<std::size_t>(k)];
            AddRow(acc.data(), in, bytes, static_cast<std::uint16_t>(wy));
        }
        // Across: each zoomed column's sums.
        std::uint32_t* sum = sums.data();
        if (m_bUnitWeights) {
            const int* firsts = firsts0.data();
            const int* counts = counts0.data();
            switch (m_zoom.den) {
            case 2: SumColumns<2>(acc.data(), firsts, counts, columns, sum); break;
            case 3: SumColumns<3>(acc.data(), firsts, counts, columns, sum); break;
            case 4: SumColumns<4>(acc.data(), firsts, counts, columns, sum); break;
            case 6: SumColumns<6>(acc.data(), firsts, counts, columns, sum); break;
            case 8: SumColumns<8>(acc.data(), firsts, counts, columns, sum); break;
            case 12: SumColumns<12>(acc.data(), firsts, counts, columns, sum); break;
            case 16: SumColumns<16>(acc.data(), firsts, counts, columns, sum); break;
            default: SumColumns<0>(acc.data(), firsts, counts, columns, sum); break;
            }
        } else {
            for (int i = col0; i < col1; ++i, sum += 3) {
                const Cover& cc = m_columns[static_cast<std::size_t>(i)];
                const std::uint16_t* a = acc.data() + 3 * static_cast<std::ptrdiff_t>(cc.first - from);
                const std::uint32_t* w = m_columnWeights.data() + cc.weights;
                std::uint32_t b = 0, g = 0, red = 0;
                for (int n = 0; n < cc.count; ++n, a += 3) {
                    b += w[n] * a[0];
                    g += w[n] * a[1];
                    red += w[n] * a[2];
                }
                sum[0] = b;
                sum[1] = g;
                sum[2] = red;
            }
        }
        std::uint8_t* out = m_bits.data() + static_cast<std::int64_t>(m_height - 1 - r) * m_stride + 3 * col0;
        // The mean, rounded half up: (sum + total / 2) / total, the division
        // a multiplication by ceil(2^40 / total), exact because every sum is
        // below 256 · total and total below 2^16. The total changes only at
        // a partly covered column.
        std::uint32_t lastTotal = 0;
        std::uint64_t reciprocal = 0;
        sum = sums.data();
        for (int i = col0; i < col1; ++i, out += 3, sum += 3) {
            const Cover& cc = m_columns[static_cast<std::size_t>(i)];
            const std::uint32_t b = sum[0], g = sum[1], red = sum[2];
            const std::uint32_t total = static_cast<std::uint32_t>(cc.total) * static_cast<std::uint32_t>(rc.total);
            if (total != lastTotal) {
                lastTotal = total;
                reciprocal = ((std::uint64_t{1} << 40) + total - 1) / total;
            }
            const std::uint64_t half = total / 2;
            out[0] = static_cast<std::uint8_t>(((b + half) * reciprocal) >> 40);
            out[1] = static_cast<std::uint8_t>(((g + half) * reciprocal) >> 40);
            out[2] = static_cast<std::uint8_t>(((red + half) * reciprocal) >> 40);
        }
    }
}
