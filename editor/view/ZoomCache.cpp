#include "ZoomCache.h"

#include "WorkImage.h"

#include <algorithm>
#include <thread>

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
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max(1, m_height / 8)));
    if (threads <= 1) {
        Compute(image, 0, m_height, 0, m_width);
        return;
    }
    // Bands of rows, one a thread; each writes only its own rows.
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        const int row0 = static_cast<int>(static_cast<std::int64_t>(m_height) * t / threads);
        const int row1 = static_cast<int>(static_cast<std::int64_t>(m_height) * (t + 1) / threads);
        workers.emplace_back([this, &image, row0, row1] { Compute(image, row0, row1, 0, m_width); });
    }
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

void ZoomCache::Compute(const Source& image, int row0, int row1, int col0, int col1)
{
    const std::uint8_t* bits = image.bits;
    const int columns = col1 - col0;
    std::vector<std::uint32_t> sums(3 * static_cast<std::size_t>(columns));
    for (int r = row0; r < row1; ++r) {
        const Cover& rc = m_rows[static_cast<std::size_t>(r)];
        std::fill(sums.begin(), sums.end(), 0u);
        for (int k = 0; k < rc.count; ++k) {
            // Picture rows run bottom-up in memory.
            const std::uint8_t* in = bits + static_cast<std::int64_t>(image.height - 1 - (rc.first + k)) * image.stride;
            const std::uint32_t wy = m_rowWeights[static_cast<std::size_t>(rc.weights) + static_cast<std::size_t>(k)];
            std::uint32_t* s = sums.data();
            if (m_bUnitWeights) {
                // 1/n: every weight 1, the columns n pixels each, side by side.
                const int n = m_zoom.den;
                const std::uint8_t* p = in + 3 * static_cast<std::int64_t>(col0) * n;
                for (int i = col0; i < col1; ++i, s += 3) {
                    const int count = std::min(n, image.width - i * n);
                    for (int k = 0; k < count; ++k, p += 3) {
                        s[0] += p[0];
                        s[1] += p[1];
                        s[2] += p[2];
                    }
                }
                continue;
            }
            for (int i = col0; i < col1; ++i, s += 3) {
                const Cover& cc = m_columns[static_cast<std::size_t>(i)];
                const std::uint8_t* p = in + 3 * static_cast<std::int64_t>(cc.first);
                const std::uint32_t* w = m_columnWeights.data() + cc.weights;
                std::uint32_t b = 0, g = 0, red = 0;
                for (int n = 0; n < cc.count; ++n, p += 3) {
                    b += w[n] * p[0];
                    g += w[n] * p[1];
                    red += w[n] * p[2];
                }
                s[0] += wy * b;
                s[1] += wy * g;
                s[2] += wy * red;
            }
        }
        std::uint8_t* out = m_bits.data() + static_cast<std::int64_t>(m_height - 1 - r) * m_stride + 3 * col0;
        const std::uint32_t* s = sums.data();
        // The mean, rounded half up: (sum + total / 2) / total, the division
        // a multiplication by ceil(2^40 / total), exact because every sum is
        // below 256 · total and total below 2^16. The total changes only at
        // a partly covered column.
        std::uint32_t lastTotal = 0;
        std::uint64_t reciprocal = 0;
        for (int i = col0; i < col1; ++i, s += 3, out += 3) {
            const std::uint32_t total = static_cast<std::uint32_t>(m_columns[static_cast<std::size_t>(i)].total) *
                                        static_cast<std::uint32_t>(rc.total);
            if (total != lastTotal) {
                lastTotal = total;
                reciprocal = ((std::uint64_t{1} << 40) + total - 1) / total;
            }
            const std::uint64_t half = total / 2;
            out[0] = static_cast<std::uint8_t>(((s[0] + half) * reciprocal) >> 40);
            out[1] = static_cast<std::uint8_t>(((s[1] + half) * reciprocal) >> 40);
            out[2] = static_cast<std::uint8_t>(((s[2] + half) * reciprocal) >> 40);
        }
    }
}
