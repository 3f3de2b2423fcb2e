#include "BenchPicture.h"

#include "BmpImage.h"
#include "JpgImage.h"
#include "TgaImage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

std::uint8_t clampByte(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Red, green, blue, top row first.
void writePpm(const std::string& path, const std::uint8_t* bgr, std::uint32_t width, std::uint32_t height)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    std::vector<char> row(3 * static_cast<std::size_t>(width));
    for (std::uint32_t y = height; y-- > 0;) {
        const std::uint8_t* in = bgr + 3 * static_cast<std::size_t>(width) * y;
        for (std::size_t x = 0; x < width; ++x) {
            row[3 * x] = static_cast<char>(in[3 * x + 2]);
            row[3 * x + 1] = static_cast<char>(in[3 * x + 1]);
            row[3 * x + 2] = static_cast<char>(in[3 * x]);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void writeTgaRle(const std::string& path, const std::uint8_t* bgr, std::uint32_t width, std::uint32_t height)
{
    // Runs where pixels repeat, raw packets elsewhere; packets cross row ends
    // as the format allows.
    const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
    std::vector<std::uint8_t> out = {0,
                                     0,
                                     10,
                                     0,
                                     0,
                                     0,
                                     0,
                                     24,
                                     0,
                                     0,
                                     0,
                                     0,
                                     static_cast<std::uint8_t>(width),
                                     static_cast<std::uint8_t>(width >> 8),
                                     static_cast<std::uint8_t>(height),
                                     static_cast<std::uint8_t>(height >> 8),
                                     24,
                                     0};
    out.reserve(out.size() + 3 * count + count / 64);
    const auto same = [bgr](std::uint64_t a, std::uint64_t b) { return std::memcmp(bgr + 3 * a, bgr + 3 * b, 3) == 0; };
    std::uint64_t i = 0;
    while (i < count) {
        std::uint64_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), bgr + 3 * i, bgr + 3 * i + 3);
            i += run;
            continue;
        }
        std::uint64_t raw = 1;
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1)))
            ++raw;
        out.push_back(static_cast<std::uint8_t>(raw - 1));
        out.insert(out.end(), bgr + 3 * i, bgr + 3 * (i + raw));
        i += raw;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

void FillPicture(std::uint8_t* bgr, std::uint32_t width, std::uint32_t height)
{
    std::vector<int> colWave(width), rowWave(height);
    for (std::uint32_t x = 0; x < width; ++x)
        colWave[x] = static_cast<int>(std::lround(40.0 * std::sin(x * 6.283185307 / 1500.0)));
    for (std::uint32_t y = 0; y < height; ++y)
        rowWave[y] = static_cast<int>(std::lround(40.0 * std::cos(y * 6.283185307 / 1100.0)));
    std::uint32_t seed = 0x2545F491u;
    for (std::uint32_t y = 0; y < height; ++y) {
        const bool grainy = y < height / 4 * 3;  // rows are bottom-up: a smooth sky above
        for (std::uint32_t x = 0; x < width; ++x, bgr += 3) {
            int r = 30 + static_cast<int>(x * 180ull / width) + rowWave[y] / 2;
            int g = 40 + static_cast<int>(y * 160ull / height) + colWave[x] / 2;
            int b = 128 + (colWave[x] + rowWave[y]) / 2;
            if ((x / 400) % 3 == 0 && y > height / 3) {
                r -= 60;
                g -= 60;
                b -= 40;
            }
            if (grainy) {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                const int grain = static_cast<int>(seed >> 27) - 16;
                r += grain;
                g += grain;
                b += grain;
            }
            bgr[0] = clampByte(b);
            bgr[1] = clampByte(g);
            bgr[2] = clampByte(r);
        }
    }
}

PictureFiles FileNamesIn(const std::string& folder)
{
    return {folder + "/picture.tga", folder + "/picture-rle.tga",         folder + "/picture.bmp",
            folder + "/picture.jpg", folder + "/picture-progressive.jpg", folder + "/picture.ppm"};
}

PictureFiles MakePictureFiles(const std::string& folder, std::uint32_t width, std::uint32_t height)
{
    const PictureFiles files = FileNamesIn(folder);
    {
        TgaImage picture(width, height, 24);
        FillPicture(picture.GetBits(), width, height);
        CFile file(files.tga.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        picture.Write(ar, 0, nullptr);
        ar.Close();
        file.Close();
        writeTgaRle(files.tgaRle, picture.GetBits(), width, height);
        writePpm(files.ppm, picture.GetBits(), width, height);
    }
    ConvertingDoc<CMorvaneDocBmp> bmp(FileType::tga);
    ConvertingDoc<CMorvaneDocJpg> jpeg(FileType::tga);
    if (!bmp.OnOpenDocument(files.tga.c_str()) || !bmp.OnSaveDocument(files.bmp.c_str()) ||
        !jpeg.OnOpenDocument(files.tga.c_str()) || !jpeg.SaveJpeg(files.jpeg.c_str(), {80, FALSE}) ||
        !jpeg.SaveJpeg(files.jpegProgressive.c_str(), {80, TRUE}))
        throw std::runtime_error("cannot write the picture files into " + folder);
    return files;
}

bool FileTypeOf(const std::string& path, FileType& type)
{
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "tga")
        type = FileType::tga;
    else if (ext == "bmp")
        type = FileType::bmp;
    else if (ext == "jpg" || ext == "jpeg")
        type = FileType::jpeg;
    else
        return false;
    return true;
}

std::unique_ptr<Image> NewReader(FileType type)
{
    switch (type) {
    case FileType::tga: return std::make_unique<TgaImage>();
    case FileType::bmp: return std::make_unique<BmpImage>();
    case FileType::jpeg: break;
    }
    return std::make_unique<JpgImage>();
}

}  // namespace bench
