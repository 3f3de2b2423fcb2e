// Load and save of a 24-megapixel picture in every format, through the
// documents and through the format classes alone, each beside the bare
// work it cannot avoid: reading or writing the file's bytes, and libjpeg's
// own decode or encode with the same settings.
#include "BenchPicture.h"

#include "BmpImage.h"
#include "JpgImage.h"
#include "TgaImage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace {

using bench::FileType;

struct Files {
    std::string folder;
    bench::PictureFiles in;
    std::string out;  // stem of the files the savers write

    Files()
    {
        const char* base = std::getenv("MORVANE_BENCH_DIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/morvane-bench.XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = pattern;
        in = bench::MakePictureFiles(folder);
        out = folder + "/out";
    }
    ~Files() { std::filesystem::remove_all(folder); }
};

Files& files()
{
    static Files f;
    return f;
}

template <typename Doc>
void loadDocument(benchmark::State& state, FileType type, const std::string& path)
{
    for (auto _ : state) {
        bench::ConvertingDoc<Doc> doc(type);
        if (!doc.OnOpenDocument(path.c_str()))
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(doc.GetWorkImage());
    }
}

void loadReader(benchmark::State& state, FileType type, const std::string& path)
{
    for (auto _ : state) {
        std::unique_ptr<Image> image = bench::NewReader(type);
        CFile file(path.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        image->Load(ar);
        benchmark::DoNotOptimize(image->GetBits());
    }
}

// What cat does: the file's bytes through a small buffer, kept nowhere.
void readFile(benchmark::State& state, const std::string& path)
{
    std::vector<char> buffer(128 * 1024);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {}
        ::close(fd);
    }
}

// What djpeg -outfile /dev/null does: decode to RGB scanlines, kept nowhere.
void decodeBare(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                    cinfo.output_width * 3, 1);
        while (cinfo.output_scanline < cinfo.output_height)
            jpeg_read_scanlines(&cinfo, row, 1);
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
    }
}

template <typename Doc>
void saveDocument(benchmark::State& state, FileType type, const std::string& in, const std::string& out,
                  const JpegSaveOptions* options)
{
    bench::ConvertingDoc<Doc> doc(type);
    if (!doc.OnOpenDocument(in.c_str())) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        BOOL saved;
        if constexpr (std::is_same_v<Doc, CMorvaneDocJpg>)
            saved = doc.SaveJpeg(out.c_str(), *options);
        else
            saved = doc.OnSaveDocument(out.c_str());
        if (!saved)
            state.SkipWithError("save failed");
    }
}

void saveWriter(benchmark::State& state, FileType type, const std::string& out, const JpegSaveOptions* options)
{
    std::unique_ptr<Image> image;
    switch (type) {
    case FileType::tga: image = std::make_unique<TgaImage>(bench::kWidth, bench::kHeight, 24); break;
    case FileType::bmp: image = std::make_unique<BmpImage>(bench::kWidth, bench::kHeight, 24); break;
    case FileType::jpeg: image = std::make_unique<JpgImage>(bench::kWidth, bench::kHeight); break;
    }
    bench::FillPicture(image->GetBits(), bench::kWidth, bench::kHeight);
    for (auto _ : state) {
        CFile file(out.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        image->Write(ar, 0, options);
        ar.Close();
        file.Close();
    }
}

// What cp does on the writing side: the bytes into a new file.
void writeFile(benchmark::State& state, const std::string& in, const std::string& out)
{
    std::vector<char> bytes(std::filesystem::file_size(in));
    std::FILE* f = std::fopen(in.c_str(), "rb");
    if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        state.SkipWithError("read failed");
        return;
    }
    std::fclose(f);
    for (auto _ : state) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, std::min<std::size_t>(bytes.size() - done, 128 * 1024));
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
}

// What cjpeg does once it holds the picture: RGB rows top first into
// libjpeg with the same settings, through stdio.
void encodeBare(benchmark::State& state, const std::string& out, bool progressive)
{
    std::vector<std::uint8_t> bgr(3ull * bench::kWidth * bench::kHeight);
    bench::FillPicture(bgr.data(), bench::kWidth, bench::kHeight);
    std::vector<std::uint8_t> rgb(bgr.size());
    const std::size_t rowBytes = 3ull * bench::kWidth;
    for (std::uint32_t y = 0; y < bench::kHeight; ++y) {
        const std::uint8_t* in = bgr.data() + (bench::kHeight - 1 - y) * rowBytes;
        std::uint8_t* o = rgb.data() + y * rowBytes;
        for (std::size_t i = 0; i < rowBytes; i += 3) {
            o[i] = in[i + 2];
            o[i + 1] = in[i + 1];
            o[i + 2] = in[i];
        }
    }
    for (auto _ : state) {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        std::FILE* f = std::fopen(out.c_str(), "wb");
        jpeg_stdio_dest(&cinfo, f);
        cinfo.image_width = bench::kWidth;
        cinfo.image_height = bench::kHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        if (progressive)
            jpeg_simple_progression(&cinfo);
        jpeg_set_quality(&cinfo, 80, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = rgb.data() + cinfo.next_scanline * rowBytes;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::fclose(f);
    }
}

void add(const std::string& name, std::function<void(benchmark::State&)> body)
{
    benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const Files& f = files();
    static const JpegSaveOptions baseline{80, FALSE};
    static const JpegSaveOptions progressive{80, TRUE};

    add("Load/Tga/Document", [&](auto& s) { loadDocument<CMorvaneDoc>(s, FileType::tga, f.in.tga); });
    add("Load/Tga/Reader", [&](auto& s) { loadReader(s, FileType::tga, f.in.tga); });
    add("Load/Tga/ReadFile", [&](auto& s) { readFile(s, f.in.tga); });
    add("Load/TgaRle/Document", [&](auto& s) { loadDocument<CMorvaneDoc>(s, FileType::tga, f.in.tgaRle); });
    add("Load/TgaRle/Reader", [&](auto& s) { loadReader(s, FileType::tga, f.in.tgaRle); });
    add("Load/TgaRle/ReadFile", [&](auto& s) { readFile(s, f.in.tgaRle); });
    add("Load/Bmp/Document", [&](auto& s) { loadDocument<CMorvaneDocBmp>(s, FileType::bmp, f.in.bmp); });
    add("Load/Bmp/Reader", [&](auto& s) { loadReader(s, FileType::bmp, f.in.bmp); });
    add("Load/Bmp/ReadFile", [&](auto& s) { readFile(s, f.in.bmp); });
    add("Load/Jpeg/Document", [&](auto& s) { loadDocument<CMorvaneDocJpg>(s, FileType::jpeg, f.in.jpeg); });
    add("Load/Jpeg/Reader", [&](auto& s) { loadReader(s, FileType::jpeg, f.in.jpeg); });
    add("Load/Jpeg/BareDecode", [&](auto& s) { decodeBare(s, f.in.jpeg); });
    add("Load/JpegProgressive/Document",
        [&](auto& s) { loadDocument<CMorvaneDocJpg>(s, FileType::jpeg, f.in.jpegProgressive); });
    add("Load/JpegProgressive/Reader", [&](auto& s) { loadReader(s, FileType::jpeg, f.in.jpegProgressive); });
    add("Load/JpegProgressive/BareDecode", [&](auto& s) { decodeBare(s, f.in.jpegProgressive); });

    add("Save/Tga/Document",
        [&](auto& s) { saveDocument<CMorvaneDoc>(s, FileType::tga, f.in.tga, f.out + ".tga", nullptr); });
    add("Save/Tga/Writer", [&](auto& s) { saveWriter(s, FileType::tga, f.out + ".tga", nullptr); });
    add("Save/Tga/WriteFile", [&](auto& s) { writeFile(s, f.in.tga, f.out + ".tga"); });
    add("Save/Bmp/Document",
        [&](auto& s) { saveDocument<CMorvaneDocBmp>(s, FileType::bmp, f.in.bmp, f.out + ".bmp", nullptr); });
    add("Save/Bmp/Writer", [&](auto& s) { saveWriter(s, FileType::bmp, f.out + ".bmp", nullptr); });
    add("Save/Bmp/WriteFile", [&](auto& s) { writeFile(s, f.in.bmp, f.out + ".bmp"); });
    add("Save/Jpeg/Document",
        [&](auto& s) { saveDocument<CMorvaneDocJpg>(s, FileType::tga, f.in.tga, f.out + ".jpg", &baseline); });
    add("Save/Jpeg/Writer", [&](auto& s) { saveWriter(s, FileType::jpeg, f.out + ".jpg", &baseline); });
    add("Save/Jpeg/BareEncode", [&](auto& s) { encodeBare(s, f.out + ".jpg", false); });
    add("Save/JpegProgressive/Document",
        [&](auto& s) { saveDocument<CMorvaneDocJpg>(s, FileType::tga, f.in.tga, f.out + ".jpg", &progressive); });
    add("Save/JpegProgressive/Writer", [&](auto& s) { saveWriter(s, FileType::jpeg, f.out + ".jpg", &progressive); });
    add("Save/JpegProgressive/BareEncode", [&](auto& s) { encodeBare(s, f.out + ".jpg", true); });

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
