#include "SamplePicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// 5 x 7 block letters, one string per row, '#' set.
struct Glyph {
    char letter;
    const char* rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
};

const Glyph* glyphOf(char c)
{
    for (const Glyph& g : kGlyphs)
        if (g.letter == c)
            return &g;
    return nullptr;
}

struct Canvas {
    int width, height;
    std::vector<std::uint8_t>& rows;

    // (x, y) with y from the top, as one draws.
    void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        std::uint8_t* p = rows.data() + (static_cast<std::size_t>(height - 1 - y) * width + x) * 3;
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
};

}  // namespace

std::vector<std::uint8_t> RenderSamplePicture(int width, int height)
{
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 3);
    Canvas canvas{width, height, rows};

    // Sky to meadow, with a warm sun glow.
    const double sunX = 0.72 * width, sunY = 0.28 * height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double t = static_cast<double>(y) / (height - 1);
            double r, g, b;
            if (t < 0.62) {
                const double s = t / 0.62;
                r = 70 + 120 * s;
                g = 120 + 90 * s;
                b = 210 + 30 * s;
            } else {
                const double s = (t - 0.62) / 0.38;
                r = 90 - 50 * s;
                g = 160 - 70 * s;
                b = 60 - 30 * s;
            }
            const double d = std::hypot(x - sunX, y - sunY) / (0.35 * width);
            const double glow = std::max(0.0, 1.0 - d);
            r += 120 * glow * glow;
            g += 80 * glow * glow;
            b -= 40 * glow * glow;
            canvas.set(x, y, static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0)),
                       static_cast<std::uint8_t>(std::clamp(g, 0.0, 255.0)),
                       static_cast<std::uint8_t>(std::clamp(b, 0.0, 255.0)));
        }

    // A grid every 40 pixels: straight lines show every bend.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x % 40 == 0 || y % 40 == 0)
                canvas.set(x, y, 255, 255, 255);

    // Concentric rings around the sun.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot(x - sunX, y - sunY);
            if (d < 0.3 * width && std::fmod(d, 24.0) < 3.0)
                canvas.set(x, y, 250, 210, 40);
        }

    // The name in block letters with a dark shadow.
    const char* text = "MORVANE";
    const int scale = std::max(2, width / 60);
    const int textWidth = static_cast<int>(std::strlen(text)) * 6 * scale;
    const int left = (width - textWidth) / 2;
    const int top = static_cast<int>(0.70 * height);
    for (int pass = 0; pass < 2; ++pass) {
        const int shift = pass == 0 ? scale / 2 + 1 : 0;
        for (int i = 0; text[i]; ++i) {
            const Glyph* g = glyphOf(text[i]);
            for (int gy = 0; gy < 7; ++gy)
                for (int gx = 0; gx < 5; ++gx)
                    if (g->rows[gy][gx] == '#')
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx) {
                                const int x = left + (i * 6 + gx) * scale + dx + shift;
                                const int y = top + gy * scale + dy + shift;
                                if (pass == 0)
                                    canvas.set(x, y, 20, 30, 40);
                                else
                                    canvas.set(x, y, 250, 250, 235);
                            }
        }
    }
    return rows;
}
