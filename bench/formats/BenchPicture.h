// The picture the format benchmarks load and save, and the files made from
// it. Every file of a set shows the same pixels, so the formats and the
// bare codecs work on the same content.
#pragma once

#include "Image.h"
#include "MorvaneDoc.h"

#include <cstdint>
#include <memory>
#include <string>

namespace bench {

// 24 megapixels, the size of a current camera picture.
constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;

// Photo-like content: smooth shading, edges and a little grain, so JPEG
// works about as hard as on a real photograph (flat or random pictures are
// far cheaper or far dearer).
void FillPicture(std::uint8_t* bgr, std::uint32_t width, std::uint32_t height);

struct PictureFiles {
    std::string tga;              // type 2, 24 bits
    std::string tgaRle;           // type 10, 24 bits
    std::string bmp;              // 24 bits
    std::string jpeg;             // baseline, quality 80
    std::string jpegProgressive;  // progressive, quality 80
    std::string ppm;              // binary PPM, the same pixels: what cjpeg reads as it goes
};

PictureFiles FileNamesIn(const std::string& folder);
// Writes the whole set into folder (which must exist) through our writers.
PictureFiles MakePictureFiles(const std::string& folder, std::uint32_t width = kWidth, std::uint32_t height = kHeight);

enum class FileType { tga, bmp, jpeg };
// By extension, case-insensitive; false when it is none of the three.
bool FileTypeOf(const std::string& path, FileType& type);

std::unique_ptr<Image> NewReader(FileType type);

// A document of one type that reads its picture with the reader of another,
// so a picture can be loaded from one format and saved as another in the
// way the editor does it.
template <typename Doc>
class ConvertingDoc : public Doc {
public:
    explicit ConvertingDoc(FileType input) : m_input(input) {}

    void Serialize(CArchive& ar) override
    {
        if (ar.IsLoading())
            this->LoadPicture(ar, NewReader(m_input));
        else
            Doc::Serialize(ar);
    }

protected:
    void PrepareLoadedImage(Image& image) override
    {
        if (image.GetBitsPerPixel() != 24)
            image.ConvertTo24();
    }

private:
    FileType m_input;
};

}  // namespace bench
