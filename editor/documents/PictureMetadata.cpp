#include "PictureMetadata.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kThumbnailOffsetTag = 0x0201;
constexpr std::uint16_t kThumbnailLengthTag = 0x0202;
constexpr std::uint16_t kExifIfdTag = 0x8769;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
// The pairs of tags that name a width and a height, or a horizontal and a
// vertical measure, of IFD0 and of the EXIF IFD: a quarter turn swaps them.
constexpr std::uint16_t kIfd0Pairs[][2] = {{0x0100, 0x0101}, {0x011A, 0x011B}};
constexpr std::uint16_t kExifIfdPairs[][2] = {{0xA002, 0xA003}, {0xA20E, 0xA20F}};
constexpr std::size_t kEntryBytes = 12;

// Reads a TIFF structure's numbers in its byte order; every read outside
// the structure gives nothing.
class Tiff {
public:
    explicit Tiff(std::span<const std::uint8_t> data) : m_data(data)
    {
        if (data.size() < 8)
            return;
        if (data[0] == 'I' && data[1] == 'I')
            m_valid = true;
        else if (data[0] == 'M' && data[1] == 'M')
            m_valid = m_bigEndian = true;
        m_valid = m_valid && U16(2) == std::optional<std::uint16_t>(42);
    }

    bool Valid() const { return m_valid; }
    bool BigEndian() const { return m_bigEndian; }

    std::optional<std::uint16_t> U16(std::uint64_t at) const
    {
        if (at > m_data.size() || m_data.size() - at < 2)
            return std::nullopt;
        const std::uint8_t* p = m_data.data() + at;
        return static_cast<std::uint16_t>(m_bigEndian ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
    }
    std::optional<std::uint32_t> U32(std::uint64_t at) const
    {
        const auto high = U16(at + (m_bigEndian ? 0 : 2));
        const auto low = U16(at + (m_bigEndian ? 2 : 0));
        if (!high || !low)
            return std::nullopt;
        return std::uint32_t{*high} << 16 | *low;
    }

    // The entries of the IFD at offset: where they start and how many lie
    // whole inside the structure.
    struct Ifd {
        std::uint64_t first = 0;
        std::uint64_t count = 0;
        std::uint64_t next = 0;  // where the offset of the next IFD lies; 0 when outside
    };
    std::optional<Ifd> IfdAt(std::uint64_t offset) const
    {
        const auto declared = U16(offset);
        if (!declared)
            return std::nullopt;
        Ifd ifd;
        ifd.first = offset + 2;
        const std::uint64_t room = (m_data.size() - ifd.first) / kEntryBytes;
        ifd.count = std::min<std::uint64_t>(*declared, room);
        const std::uint64_t next = ifd.first + kEntryBytes * *declared;
        ifd.next = *declared <= room && next + 4 <= m_data.size() ? next : 0;
        return ifd;
    }
    // The entry of that tag with one value of that type; the offset of its
    // value field.
    std::optional<std::uint64_t> FindEntry(const Ifd& ifd, std::uint16_t tag) const
    {
        for (std::uint64_t i = 0; i < ifd.count; ++i) {
            const std::uint64_t entry = ifd.first + kEntryBytes * i;
            if (U16(entry) == std::optional<std::uint16_t>(tag) && U32(entry + 4) == std::optional<std::uint32_t>(1))
                return entry;
        }
        return std::nullopt;
    }
    // A SHORT or LONG value of one entry.
    std::optional<std::uint32_t> Value(std::uint64_t entry) const
    {
        const auto type = U16(entry + 2);
        if (type == std::optional<std::uint16_t>(kShort))
            return U16(entry + 8);
        if (type == std::optional<std::uint16_t>(kLong))
            return U32(entry + 8);
        return std::nullopt;
    }

private:
    std::span<const std::uint8_t> m_data;
    bool m_valid = false;
    bool m_bigEndian = false;
};

std::optional<Tiff::Ifd> firstIfd(const Tiff& tiff)
{
    if (!tiff.Valid())
        return std::nullopt;
    const auto offset = tiff.U32(4);
    return offset ? tiff.IfdAt(*offset) : std::nullopt;
}

// Writes a SHORT or LONG into an entry's value field in the structure's
// byte order; false where the value does not fit the entry's type.
bool putValue(std::vector<std::uint8_t>& data, const Tiff& tiff, std::uint64_t entry, std::uint32_t value)
{
    const auto type = tiff.U16(entry + 2);
    const int bytes = type == std::optional<std::uint16_t>(kShort) ? 2 : 4;
    if (bytes == 2 && value > 0xFFFF)
        return false;
    std::uint8_t* p = data.data() + entry + 8;
    for (int i = 0; i < bytes; ++i)
        p[tiff.BigEndian() ? bytes - 1 - i : i] = static_cast<std::uint8_t>(value >> (8 * i));
    return true;
}

// Swaps the values of two entries of one IFD: numbers as numbers (a SHORT
// and a LONG may pair), anything else (the RATIONAL resolutions, whose
// field points at the value) as its field where both are of one type.
// Where either is missing or a number would not fit, both stay.
void swapValues(std::vector<std::uint8_t>& data, const Tiff& tiff, const Tiff::Ifd& ifd, const std::uint16_t (&pair)[2])
{
    const auto first = tiff.FindEntry(ifd, pair[0]);
    const auto second = tiff.FindEntry(ifd, pair[1]);
    if (!first || !second)
        return;
    const auto a = tiff.Value(*first);
    const auto b = tiff.Value(*second);
    if (a && b) {
        const auto fits = [](const Tiff& t, std::uint64_t entry, std::uint32_t v) {
            return v <= 0xFFFF || t.U16(entry + 2) == std::optional<std::uint16_t>(kLong);
        };
        if (fits(tiff, *first, *b) && fits(tiff, *second, *a)) {
            putValue(data, tiff, *first, *b);
            putValue(data, tiff, *second, *a);
        }
        return;
    }
    if (a || b || tiff.U16(*first + 2) != tiff.U16(*second + 2))
        return;
    std::swap_ranges(data.begin() + static_cast<std::ptrdiff_t>(*first + 8),
                     data.begin() + static_cast<std::ptrdiff_t>(*first + 12),
                     data.begin() + static_cast<std::ptrdiff_t>(*second + 8));
}

void zero(std::vector<std::uint8_t>& data, std::uint64_t at, std::uint64_t count)
{
    if (at >= data.size())
        return;
    count = std::min<std::uint64_t>(count, data.size() - at);
    std::memset(data.data() + at, 0, count);
}

}  // namespace

int ExifOrientation(std::span<const std::uint8_t> data)
{
    const Tiff tiff(data);
    const auto ifd = firstIfd(tiff);
    if (!ifd)
        return 1;
    const auto entry = tiff.FindEntry(*ifd, kOrientationTag);
    if (!entry || tiff.U16(*entry + 2) != std::optional<std::uint16_t>(kShort))
        return 1;
    const auto value = tiff.U16(*entry + 8);
    return value && *value >= 1 && *value <= 8 ? *value : 1;
}

void ExifMakeUpright(std::vector<std::uint8_t>& data, int turnedFrom)
{
    const Tiff tiff(data);
    const auto ifd = firstIfd(tiff);
    if (!ifd)
        return;
    if (turnedFrom >= 5 && turnedFrom <= 8) {
        for (const auto& pair : kIfd0Pairs)
            swapValues(data, tiff, *ifd, pair);
        const auto exifEntry = tiff.FindEntry(*ifd, kExifIfdTag);
        const auto exifOffset = exifEntry ? tiff.Value(*exifEntry) : std::nullopt;
        // An EXIF IFD that is IFD0 itself would swap back what was swapped.
        const auto exifIfd = exifOffset && *exifOffset != tiff.U32(4) ? tiff.IfdAt(*exifOffset) : std::nullopt;
        if (exifIfd)
            for (const auto& pair : kExifIfdPairs)
                swapValues(data, tiff, *exifIfd, pair);
    }
    if (const auto entry = tiff.FindEntry(*ifd, kOrientationTag);
        entry && tiff.U16(*entry + 2) == std::optional<std::uint16_t>(kShort)) {
        std::uint8_t* value = data.data() + *entry + 8;
        value[0] = tiff.BigEndian() ? 0 : 1;
        value[1] = tiff.BigEndian() ? 1 : 0;
    }
    if (ifd->next == 0)
        return;
    const auto thumbnailIfd = tiff.U32(ifd->next);
    if (thumbnailIfd && *thumbnailIfd != 0) {
        if (const auto thumb = tiff.IfdAt(*thumbnailIfd)) {
            const auto offsetEntry = tiff.FindEntry(*thumb, kThumbnailOffsetTag);
            const auto lengthEntry = tiff.FindEntry(*thumb, kThumbnailLengthTag);
            const auto offset = offsetEntry ? tiff.Value(*offsetEntry) : std::nullopt;
            const auto length = lengthEntry ? tiff.Value(*lengthEntry) : std::nullopt;
            if (offset && length)
                zero(data, *offset, *length);
            zero(data, *thumbnailIfd, 2 + kEntryBytes * thumb->count + 4);
        }
    }
    zero(data, ifd->next, 4);
}

bool ProfileFits(std::span<const std::uint8_t> profile, bool grey)
{
    // The header's colour space, at byte 16.
    if (profile.size() < 20)
        return true;
    return std::memcmp(profile.data() + 16, grey ? "GRAY" : "RGB ", 4) == 0;
}

bool RowsAreGrey(const std::uint8_t* rows, std::int64_t stride, std::uint32_t width, std::uint32_t height,
                 unsigned step)
{
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* p = rows + y * stride;
        for (std::uint32_t x = 0; x < width; ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2] || p[0] % step != 0)
                return false;
    }
    return true;
}

void OrientRows(const std::uint8_t* in, std::uint8_t* out, std::uint32_t& width, std::uint32_t& height, int orientation,
                int pixelBytes)
{
    // The stored pixel (sx, sy), counted from the top left, of the upright
    // pixel (x, y) is sx = a·x + b·y + c, sy = d·x + e·y + f.
    struct Map {
        int a, b, d, e;
        bool cFromWidth, fFromHeight;  // c = w − 1, f = h − 1, else 0
    };
    // clang-format off
    static constexpr Map kMaps[9] = {
        {1, 0, 0, 1, false, false}, {1, 0, 0, 1, false, false},
        {-1, 0, 0, 1, true, false},  // mirrored left to right
        {-1, 0, 0, -1, true, true},  // turned by 180°
        {1, 0, 0, -1, false, true},  // mirrored top to bottom
        {0, 1, 1, 0, false, false},  // transposed
        {0, 1, -1, 0, false, true},  // turned clockwise
        {0, -1, -1, 0, true, true},  // transversed
        {0, -1, 1, 0, true, false},  // turned anticlockwise
    };
    // clang-format on
    const Map& m = kMaps[orientation >= 1 && orientation <= 8 ? orientation : 1];
    const std::int64_t w = width, h = height;
    const std::int64_t b = pixelBytes;
    const std::int64_t rowIn = b * w;
    const bool turned = orientation >= 5 && orientation <= 8;
    const std::int64_t outW = turned ? h : w, outH = turned ? w : h;
    const std::int64_t c = m.cFromWidth ? w - 1 : 0, f = m.fFromHeight ? h - 1 : 0;
    // Bottom-up rows: the stored (sx, sy) lies at (h − 1 − sy) · rowIn + b · sx.
    const std::int64_t origin = (h - 1 - f) * rowIn + b * c;
    const std::int64_t stepX = b * m.a - m.d * rowIn;
    const std::int64_t stepY = b * m.b - m.e * rowIn;
    // In tiles, so that turning reads as few cache lines as it writes.
    constexpr std::int64_t kTile = 64;
    for (std::int64_t ty = 0; ty < outH; ty += kTile)
        for (std::int64_t tx = 0; tx < outW; tx += kTile) {
            const std::int64_t yEnd = std::min(ty + kTile, outH), xEnd = std::min(tx + kTile, outW);
            for (std::int64_t y = ty; y < yEnd; ++y) {
                std::uint8_t* o = out + (outH - 1 - y) * b * outW + b * tx;
                const std::uint8_t* s = in + origin + tx * stepX + y * stepY;
                if (b == 3) {
                    for (std::int64_t x = tx; x < xEnd; ++x, o += 3, s += stepX) {
                        o[0] = s[0];
                        o[1] = s[1];
                        o[2] = s[2];
                    }
                } else {
                    for (std::int64_t x = tx; x < xEnd; ++x, o += b, s += stepX)
                        std::memcpy(o, s, static_cast<std::size_t>(b));
                }
            }
        }
    width = static_cast<std::uint32_t>(outW);
    height = static_cast<std::uint32_t>(outH);
}
