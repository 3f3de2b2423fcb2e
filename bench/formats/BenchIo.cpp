// morvane-bench-io: one load or one save of a picture through the documents,
// as a whole process, to be timed beside the bare tools (cat, cp, djpeg,
// cjpeg) on the same file.
//
//   morvane-bench-io make FOLDER [WIDTH HEIGHT]
//   morvane-bench-io load FILE
//   morvane-bench-io save IN OUT [-quality N] [-progressive] [-step]
//
// The type of each file comes from its extension (.tga, .bmp, .jpg).
// A save loads IN first, as the editor has it loaded before any save;
// -step drags once over 100 pixels in the middle of the picture between
// the two ("Punkt verschieben, Typ A"), for the peak memory of open, step
// and save.
#include "BenchPicture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>

namespace {

int usage()
{
    std::fputs(
        "usage: morvane-bench-io make FOLDER [WIDTH HEIGHT]\n"
        "       morvane-bench-io load FILE\n"
        "       morvane-bench-io save IN OUT [-quality N] [-progressive] [-step]\n",
        stderr);
    return 2;
}

bool typeOf(const char* path, bench::FileType& type)
{
    if (bench::FileTypeOf(path, type))
        return true;
    std::fprintf(stderr, "morvane-bench-io: %s: not a .tga, .bmp or .jpg file\n", path);
    return false;
}

template <typename Doc>
bool load(bench::FileType input, const char* path)
{
    bench::ConvertingDoc<Doc> doc(input);
    return doc.OnOpenDocument(path) && doc.GetWorkImage();
}

template <typename Doc>
bool loadAndSave(bench::FileType input, const char* in, const char* out, const JpegSaveOptions& options, bool step)
{
    bench::ConvertingDoc<Doc> doc(input);
    if (!doc.OnOpenDocument(in) || !doc.GetWorkImage())
        return false;
    if (step) {
        WorkImage& image = *doc.GetWorkImage();
        image.MovePointA(image.width / 2, image.height / 2, image.width / 2 + 100, image.height / 2);
    }
    if constexpr (std::is_same_v<Doc, CMorvaneDocJpg>)
        return doc.SaveJpeg(out, options);
    else
        return doc.OnSaveDocument(out);
}

int run(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    if (command == "make") {
        if (argc != 3 && argc != 5)
            return usage();
        const std::uint32_t w = argc == 5 ? static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10))
                                          : bench::kWidth;
        const std::uint32_t h = argc == 5 ? static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10))
                                          : bench::kHeight;
        if (w == 0 || h == 0 || w > 65535 || h > 65535)
            return usage();
        bench::MakePictureFiles(argv[2], w, h);
        return 0;
    }
    if (command == "load") {
        bench::FileType input;
        if (argc != 3 || !typeOf(argv[2], input))
            return usage();
        // The document of the file's own type.
        bool ok = false;
        switch (input) {
        case bench::FileType::tga: ok = load<CMorvaneDoc>(input, argv[2]); break;
        case bench::FileType::bmp: ok = load<CMorvaneDocBmp>(input, argv[2]); break;
        case bench::FileType::jpeg: ok = load<CMorvaneDocJpg>(input, argv[2]); break;
        }
        return ok ? 0 : 1;
    }
    if (command == "save") {
        bench::FileType input, output;
        if (argc < 4 || !typeOf(argv[2], input) || !typeOf(argv[3], output))
            return usage();
        JpegSaveOptions options{80, FALSE};
        bool step = false;
        for (int i = 4; i < argc; ++i) {
            if (std::strcmp(argv[i], "-quality") == 0 && i + 1 < argc)
                options.quality = std::atoi(argv[++i]);
            else if (std::strcmp(argv[i], "-progressive") == 0)
                options.progressive = TRUE;
            else if (std::strcmp(argv[i], "-step") == 0)
                step = true;
            else
                return usage();
        }
        bool ok = false;
        switch (output) {
        case bench::FileType::tga: ok = loadAndSave<CMorvaneDoc>(input, argv[2], argv[3], options, step); break;
        case bench::FileType::bmp: ok = loadAndSave<CMorvaneDocBmp>(input, argv[2], argv[3], options, step); break;
        case bench::FileType::jpeg: ok = loadAndSave<CMorvaneDocJpg>(input, argv[2], argv[3], options, step); break;
        }
        return ok ? 0 : 1;
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvane-bench-io: %s\n", e.what());
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
    }
    return 1;
}
