#include "DisplayColour.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <lcms2.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Small enough that the sums of three products fit 32 bits for matrices
// between the usual RGB spaces (coefficients up to about 2).
constexpr int kLinearBits = 15;
constexpr int kMatrixBits = 12;
constexpr int kEncodeSize = 1 << 12;  // steps of linear light sRGB's curve is tabulated at
constexpr int kShift = kLinearBits + kMatrixBits - 12;
constexpr std::int32_t kHalf = 1 << (kShift - 1);

#if defined(__x86_64__)
// Eight pixels at a time, each step as the plain loop takes it; returns how
// many pixels it converted (a multiple of eight).
__attribute__((target("avx2"))) int toSrgbAvx2(const std::int32_t (&linear)[3][256], const std::int32_t (&m)[3][3],
                                               const std::uint32_t* encode, std::uint32_t* pixels, int count)
{
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i half = _mm256_set1_epi32(kHalf);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i last = _mm256_set1_epi32(kEncodeSize);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* at = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i p = _mm256_loadu_si256(at);
        const __m256i b = _mm256_i32gather_epi32(linear[0], _mm256_and_si256(p, low), 4);
        const __m256i g = _mm256_i32gather_epi32(linear[1], _mm256_and_si256(_mm256_srli_epi32(p, 8), low), 4);
        const __m256i r = _mm256_i32gather_epi32(linear[2], _mm256_and_si256(_mm256_srli_epi32(p, 16), low), 4);
        __m256i out = opaque;
        for (int c = 0; c < 3; ++c) {
            const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(m[c][0]), b),
                                                                  _mm256_mullo_epi32(_mm256_set1_epi32(m[c][1]), g)),
                                                 _mm256_mullo_epi32(_mm256_set1_epi32(m[c][2]), r));
            const __m256i index = _mm256_min_epi32(
                _mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(sum, half), kShift), zero), last);
            const __m256i v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(encode), index, 4);
            out = _mm256_or_si256(out, _mm256_sllv_epi32(v, _mm256_set1_epi32(8 * c)));
        }
        _mm256_storeu_si256(at, out);
    }
    return i;
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

struct Profile {
    cmsHPROFILE handle;
    ~Profile()
    {
        if (handle)
            cmsCloseProfile(handle);
    }
};

// The profile's colorants as the columns of a matrix from its linear RGB to
// XYZ (D50, as profiles store them).
bool colorants(cmsHPROFILE profile, double m[3][3])
{
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
        if (!xyz)
            return false;
        m[0][c] = xyz->X;
        m[1][c] = xyz->Y;
        m[2][c] = xyz->Z;
    }
    return true;
}

bool invert(const double m[3][3], double out[3][3])
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::fabs(det) < 1e-12)
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return true;
}

bool describedAsSrgb(cmsHPROFILE profile)
{
    char text[256] = {};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text);
    return std::strstr(text, "sRGB") != nullptr;
}

}  // namespace

DisplayColour::~DisplayColour()
{
    if (m_transform)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_transform));
}

std::unique_ptr<DisplayColour> DisplayColour::ForProfile(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return nullptr;
    const Profile in{cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()))};
    if (!in.handle || cmsGetColorSpace(in.handle) != cmsSigRgbData || describedAsSrgb(in.handle))
        return nullptr;
    const Profile srgb{cmsCreate_sRGBProfile()};
    std::unique_ptr<DisplayColour> colour(new DisplayColour);
    double toXyz[3][3], srgbToXyz[3][3], fromXyz[3][3];
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    bool shaper = cmsIsMatrixShaper(in.handle) && colorants(in.handle, toXyz) && colorants(srgb.handle, srgbToXyz) &&
                  invert(srgbToXyz, fromXyz);
    for (int c = 0; shaper && c < 3; ++c) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(in.handle, curves[c]));
        shaper = curve != nullptr;
        // Blue, green, red is the pixels' order: index 2 - c.
        for (int v = 0; shaper && v < 256; ++v) {
            const double linear = std::clamp<double>(cmsEvalToneCurveFloat(curve, float(v) / 255.0f), 0.0, 1.0);
            colour->m_linear[2 - c][v] = static_cast<std::int32_t>(std::lround(linear * (1 << kLinearBits)));
        }
    }
    if (shaper) {
        colour->m_matrixShaper = true;
        // Rows and columns in blue, green, red order.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int k = 0; k < 3; ++k)
                    sum += fromXyz[2 - r][k] * toXyz[k][2 - c];
                colour->m_matrix[r][c] = static_cast<std::int32_t>(std::lround(sum * (1 << kMatrixBits)));
            }
        colour->m_encode.resize(kEncodeSize + 1);
        for (int i = 0; i <= kEncodeSize; ++i) {
            const double l = double(i) / kEncodeSize;
            const double v = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
            colour->m_encode[i] = static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        }
        return colour;
    }
    colour->m_transform = cmsCreateTransform(in.handle, TYPE_BGRA_8, srgb.handle, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                             cmsFLAGS_NOCACHE);
    if (!colour->m_transform)
        return nullptr;
    return colour;
}

void DisplayColour::ToSrgb(std::uint32_t* pixels, int count) const
{
#if defined(__x86_64__)
    if (m_matrixShaper && hasAvx2()) {
        const int done = toSrgbAvx2(m_linear, m_matrix, m_encode.data(), pixels, count);
        pixels += done;
        count -= done;
    }
#endif
    ToSrgbPlain(pixels, count);
}

void DisplayColour::ToSrgbPlain(std::uint32_t* pixels, int count) const
{
    if (!m_matrixShaper) {
        cmsDoTransform(static_cast<cmsHTRANSFORM>(m_transform), pixels, pixels, static_cast<cmsUInt32Number>(count));
        for (int i = 0; i < count; ++i)
            pixels[i] |= 0xFF000000u;
        return;
    }
    const std::uint32_t* encode = m_encode.data();
    const auto channel = [encode](std::int32_t sum) {
        return encode[std::clamp((sum + kHalf) >> kShift, 0, kEncodeSize)];
    };
    const std::int32_t(&m)[3][3] = m_matrix;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        const std::int32_t b = m_linear[0][p & 0xFF], g = m_linear[1][(p >> 8) & 0xFF],
                           r = m_linear[2][(p >> 16) & 0xFF];
        pixels[i] = 0xFF000000u | channel(m[0][0] * b + m[0][1] * g + m[0][2] * r) |
                    channel(m[1][0] * b + m[1][1] * g + m[1][2] * r) << 8 |
                    channel(m[2][0] * b + m[2][1] * g + m[2][2] * r) << 16;
    }
}
