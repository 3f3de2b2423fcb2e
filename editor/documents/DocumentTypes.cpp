#include "DocumentTypes.h"

#include "BmpImage.h"
#include "JpgImage.h"
#include "MorvaneDoc.h"
#include "PngImage.h"
#include "TgaImage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename Format>
std::unique_ptr<Image> create()
{
    return std::make_unique<Format>();
}

using namespace std::string_view_literals;

// clang-format off
const std::array<DocumentType, 4> documentTypes{{
    {".TGA", "TARGA Grafik (*.tga)", RUNTIME_CLASS(CMorvaneDoc), IDR_MORVATYPE_TGA, create<TgaImage>, true, ""sv},
    {".BMP", "Bitmap Grafik (*.bmp)", RUNTIME_CLASS(CMorvaneDocBmp), IDR_MORVATYPE_BMP, create<BmpImage>, true,
     "BM"sv},
    {".JPG;.JPEG;.JPE;.JFIF", "JPEG-Grafik (*.jpg;*.jpeg;*.jpe;*.jfif)", RUNTIME_CLASS(CMorvaneDocJpg),
     IDR_MORVATYPE_JPG, create<JpgImage>, false, "\xFF\xD8\xFF"sv},
    {".PNG", "PNG-Grafik (*.png)", RUNTIME_CLASS(CMorvaneDocPng), IDR_MORVATYPE_PNG, create<PngImage>, true,
     "\x89PNG\r\n\x1A\n"sv},
}};
// clang-format on

// Enough for the longest signature.
constexpr std::size_t kHeadBytes = 8;

bool endsWithIgnoringCase(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](unsigned char a, unsigned char b) { return std::toupper(a) == std::toupper(b); });
}

bool hasExtensionOf(const std::string& path, const DocumentType& type)
{
    for (std::string_view rest = type.extensions; !rest.empty();) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        if (endsWithIgnoringCase(path, rest.substr(0, end)))
            return true;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return false;
}

}  // namespace

std::span<const DocumentType> DocumentTypes()
{
    return documentTypes;
}

const DocumentType& DocumentTypeOfPath(const std::string& path)
{
    for (const DocumentType& type : documentTypes)
        if (hasExtensionOf(path, type))
            return type;
    return documentTypes.front();
}

const DocumentType* DocumentTypeOfSignature(std::span<const std::uint8_t> head)
{
    for (const DocumentType& type : documentTypes) {
        const std::string_view sig = type.signature;
        if (!sig.empty() && head.size() >= sig.size() &&
            std::equal(sig.begin(), sig.end(), head.begin(),
                       [](char s, std::uint8_t b) { return static_cast<std::uint8_t>(s) == b; }))
            return &type;
    }
    return nullptr;
}

const DocumentType& DocumentTypeOfFile(const std::string& path)
{
    // Not blocking in the open: a FIFO without a writer would wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return DocumentTypeOfPath(path);
    std::array<std::uint8_t, kHeadBytes> head{};
    ssize_t got = 0;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        do
            got = ::pread(fd, head.data(), head.size(), 0);
        while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    if (got > 0)
        if (const DocumentType* type = DocumentTypeOfSignature(std::span(head.data(), static_cast<std::size_t>(got))))
            return *type;
    return DocumentTypeOfPath(path);
}

const DocumentType& DocumentTypeOfClass(const CRuntimeClass* documentClass)
{
    for (const CRuntimeClass* c = documentClass; c; c = c->GetBaseClass())
        for (const DocumentType& type : documentTypes)
            if (type.documentClass == c)
                return type;
    return documentTypes.front();
}

const char* AllPicturesFilter()
{
    return "Alle Bilder (*.tga;*.bmp;*.jpg;*.jpeg;*.jpe;*.png)";
}

std::unique_ptr<CMorvaneDoc> CreateDocumentOfType(const DocumentType& type)
{
    return std::unique_ptr<CMorvaneDoc>(dynamic_cast<CMorvaneDoc*>(type.documentClass->CreateObject()));
}

std::string DocumentStringsOf(const DocumentType& type)
{
    // Window title empty (windows take the file's name), document and new-file
    // name, filter, extension, and the file-type id all types share.
    return std::string("\nMorva\nMorva\n") + type.filterName + "\n" + type.extensions +
           "\nMorvane.Document\nMorva Document";
}
