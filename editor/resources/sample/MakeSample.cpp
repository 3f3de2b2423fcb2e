// morvane-make-sample FILE [WIDTH HEIGHT]: renders the sample picture and
// writes it as a JPEG through the editor's own JPEG document.
#include "MorvaneDoc.h"
#include "SamplePicture.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

class SampleDoc : public CMorvaneDocJpg {
public:
    void SetPicture(int width, int height, const std::vector<std::uint8_t>& packed)
    {
        m_pWorkImage = std::make_unique<WorkImage>(width, height, packed.data());
        m_size = CSize(width, height);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "Aufruf: %s DATEI [BREITE HÖHE]\n", argv[0]);
        return 2;
    }
    const int width = argc == 4 ? std::atoi(argv[2]) : 800;
    const int height = argc == 4 ? std::atoi(argv[3]) : 600;
    if (width < 16 || height < 16 || width > 20000 || height > 20000) {
        std::fprintf(stderr, "Breite und Höhe müssen zwischen 16 und 20000 liegen.\n");
        return 2;
    }
    SampleDoc doc;
    doc.SetPicture(width, height, RenderSamplePicture(width, height));
    if (!doc.SaveJpeg(argv[1], JpegSaveOptions{90, FALSE}))
        return 1;

    // Read back through the editor's open path.
    CMorvaneDocJpg check;
    if (!check.OnOpenDocument(argv[1]))
        return 1;
    std::printf("%s: %d x %d Pixel\n", argv[1], check.GetImageSize().cx, check.GetImageSize().cy);
    return 0;
}
