#include "ReferencePictures.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

void RgbPicture::FlipRows()
{
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgb.begin() + top * rowBytes, rgb.begin() + (top + 1) * rowBytes,
                         rgb.begin() + bottom * rowBytes);
}

namespace {

// Header numbers of a PNM, skipping white space and comments.
class PnmHeader {
public:
    explicit PnmHeader(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}

    std::optional<long> Number()
    {
        SkipSpace();
        long value = 0;
        std::size_t digits = 0;
        while (m_pos < m_bytes.size() && std::isdigit(m_bytes[m_pos]) && digits < 9) {
            value = value * 10 + (m_bytes[m_pos++] - '0');
            ++digits;
        }
        if (digits == 0)
            return std::nullopt;
        return value;
    }
    std::size_t Position() const { return m_pos; }
    void Advance() { ++m_pos; }

private:
    void SkipSpace()
    {
        while (m_pos < m_bytes.size()) {
            if (m_bytes[m_pos] == '#') {
                while (m_pos < m_bytes.size() && m_bytes[m_pos] != '\n')
                    ++m_pos;
            } else if (std::isspace(m_bytes[m_pos])) {
                ++m_pos;
            } else {
                break;
            }
        }
    }

    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_pos = 2;
};

}  // namespace

std::optional<RgbPicture> ParsePnm(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6'))
        return std::nullopt;
    const int channels = bytes[1] == '6' ? 3 : 1;
    PnmHeader header(bytes);
    const auto width = header.Number();
    const auto height = header.Number();
    const auto maxval = header.Number();
    if (!width || !height || (maxval != 255 && maxval != 65535))
        return std::nullopt;
    header.Advance();  // the one white-space byte before the samples
    const std::size_t sampleBytes = maxval == 255 ? 1 : 2;
    const std::size_t samples = static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * channels;
    if (bytes.size() - std::min(bytes.size(), header.Position()) < samples * sampleBytes)
        return std::nullopt;

    RgbPicture picture{static_cast<int>(*width), static_cast<int>(*height), {}};
    picture.rgb.reserve(3 * samples / channels);
    const auto* in = bytes.data() + header.Position();
    for (std::size_t i = 0; i < samples; ++i, in += sampleBytes) {
        // Most significant byte first; rounded as libpng scales 16 bits to 8.
        const auto sample = static_cast<std::uint8_t>(sampleBytes == 1 ? in[0] : ((in[0] << 8 | in[1]) + 128) / 257);
        picture.rgb.insert(picture.rgb.end(), 4 - channels, sample);
    }
    return picture;
}

int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& logFile)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::optional<RgbPicture> DecodeTargaAsStored(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 18)
        return std::nullopt;
    const auto u16 = [&bytes](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    const unsigned type = bytes[2];
    const int width = u16(12);
    const int height = u16(14);
    if (bytes[16] != 24 || (type != 2 && type != 10))
        return std::nullopt;
    std::size_t pos = 18 + bytes[0];
    if (bytes[1] != 0)
        pos += static_cast<std::size_t>((bytes[7] + 7) / 8) * u16(5);

    // Pixels in file order, blue, green, red.
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> stored;
    stored.reserve(3 * pixels);
    const auto take = [&](std::size_t n) {
        if (pos + n > bytes.size())
            return false;
        stored.insert(stored.end(), bytes.begin() + pos, bytes.begin() + pos + n);
        pos += n;
        return true;
    };
    if (type == 2) {
        if (!take(3 * pixels))
            return std::nullopt;
    } else {
        while (stored.size() < 3 * pixels) {
            if (pos >= bytes.size())
                return std::nullopt;
            const unsigned h = bytes[pos++];
            const std::size_t count = (h & 0x7F) + 1;
            if (h & 0x80) {
                if (pos + 3 > bytes.size())
                    return std::nullopt;
                for (std::size_t i = 0; i < count; ++i)
                    stored.insert(stored.end(), bytes.begin() + pos, bytes.begin() + pos + 3);
                pos += 3;
            } else if (!take(3 * count)) {
                return std::nullopt;
            }
        }
        stored.resize(3 * pixels);
    }

    // First stored row at the bottom unless the descriptor says top, first
    // stored pixel on the left unless it says right; blue and red swapped.
    const bool topDown = (bytes[17] & 0x20) != 0;
    const bool rightToLeft = (bytes[17] & 0x10) != 0;
    RgbPicture picture{width, height, std::vector<std::uint8_t>(3 * pixels)};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = stored.data() + 3 * static_cast<std::size_t>(width) * (height - 1 - y);
        std::uint8_t* out = picture.rgb.data() + 3 * static_cast<std::size_t>(width) * y;
        for (int x = 0; x < width; ++x) {
            const int to = rightToLeft ? width - 1 - x : x;
            out[3 * to] = in[3 * x + 2];
            out[3 * to + 1] = in[3 * x + 1];
            out[3 * to + 2] = in[3 * x];
        }
    }
    if (topDown)
        picture.FlipRows();
    return picture;
}

std::optional<RgbPicture> DecodeBmpAsStored(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    const auto u16 = [&bytes](std::size_t at) { return std::uint32_t(bytes[at] | bytes[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    const auto s32 = [&](std::size_t at) { return static_cast<std::int32_t>(u32(at)); };
    const std::int64_t width = s32(18), height = s32(22);
    const unsigned depth = u16(28), compression = u32(30), colours = u32(46);
    const bool rle = depth == 8 && compression == 1;
    if (u32(14) != 40 || width <= 0 || height <= 0 || (compression != 0 && !rle) ||
        (depth != 24 && depth != 8 && depth != 4))
        return std::nullopt;

    // Palette: the depth's full table unless the header names fewer colours.
    const std::size_t full = depth == 24 ? 0 : std::size_t(1) << depth;
    const std::size_t entries = colours >= 1 && colours < full ? colours : full;
    if (54 + 4 * entries > bytes.size())
        return std::nullopt;
    std::vector<std::uint8_t> palette(3 * 256, 0);  // blue, green, red
    for (std::size_t i = 0; i < entries; ++i)
        std::copy_n(bytes.begin() + 54 + 4 * i, 3, palette.begin() + 3 * i);
    const std::size_t start = std::max<std::size_t>(u32(10), 54 + 4 * entries);

    // The picture's samples, blue green red, bottom row first.
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> bgr(3 * w * h, 0);
    // What no run writes keeps index 0.
    for (std::size_t i = 0; depth != 24 && i < w * h; ++i)
        std::copy_n(palette.begin(), 3, bgr.begin() + 3 * i);
    const auto setIndex = [&](std::size_t x, std::size_t y, unsigned index) {
        std::copy_n(palette.begin() + 3 * index, 3, bgr.begin() + 3 * (y * w + x));
    };
    if (rle) {
        std::size_t at = start, x = 0, y = 0;  // x = w: past the row's end
        const auto next = [&](std::uint8_t& b) {
            if (at >= bytes.size())
                return false;
            b = bytes[at++];
            return true;
        };
        const auto put = [&](unsigned index) {
            if (x < w && y < h)
                setIndex(x++, y, index);
        };
        while (y * w + x < w * h) {
            std::uint8_t n, v;
            if (!next(n) || !next(v))
                return std::nullopt;
            if (n > 0) {
                for (unsigned i = 0; i < n; ++i)
                    put(v);
            } else if (v == 0) {  // end of line
                if (x != 0) {
                    ++y;
                    x = 0;
                }
            } else if (v == 1) {  // end of picture
                break;
            } else if (v == 2) {  // delta
                std::uint8_t dx, dy;
                if (!next(dx) || !next(dy))
                    return std::nullopt;
                const std::size_t p = y * w + x + dx + dy * w;
                y = p / w;
                x = p % w;
            } else {  // v pixels as they are, padded to an even count
                for (unsigned i = 0; i < v; ++i) {
                    std::uint8_t index;
                    if (!next(index))
                        return std::nullopt;
                    put(index);
                }
                std::uint8_t pad;
                if (v % 2 == 1 && !next(pad))
                    return std::nullopt;
            }
        }
    } else {
        const std::size_t stride = (w * depth + 31) / 32 * 4;
        if (start > bytes.size() || (bytes.size() - start) / stride < h)
            return std::nullopt;
        for (std::size_t y = 0; y < h; ++y) {
            const std::uint8_t* row = bytes.data() + start + y * stride;
            for (std::size_t x = 0; x < w; ++x) {
                if (depth == 24)
                    std::copy_n(row + 3 * x, 3, bgr.begin() + 3 * (y * w + x));
                else if (depth == 8)
                    setIndex(x, y, row[x]);
                else
                    setIndex(x, y, x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
            }
        }
    }

    RgbPicture picture{static_cast<int>(w), static_cast<int>(h), std::vector<std::uint8_t>(3 * w * h)};
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* in = bgr.data() + 3 * w * (h - 1 - y);
        std::uint8_t* out = picture.rgb.data() + 3 * w * y;
        for (std::size_t x = 0; x < w; ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return picture;
}

std::string DescribeDifference(const RgbPicture& expected, const RgbPicture& actual)
{
    std::ostringstream text;
    if (expected.width != actual.width || expected.height != actual.height) {
        text << "size " << actual.width << "x" << actual.height << ", expected " << expected.width << "x"
             << expected.height;
        return text.str();
    }
    std::size_t differing = 0;
    std::size_t first = expected.rgb.size();
    for (std::size_t i = 0; i < expected.rgb.size(); ++i) {
        if (expected.rgb[i] != actual.rgb[i]) {
            ++differing;
            first = std::min(first, i);
        }
    }
    if (differing == 0)
        return "equal";
    const std::size_t pixel = first / 3;
    text << differing << " differing samples; first at x " << pixel % expected.width << ", y (from the top) "
         << pixel / expected.width << ", channel " << first % 3 << ": " << int(actual.rgb[first]) << " instead of "
         << int(expected.rgb[first]);
    return text.str();
}
