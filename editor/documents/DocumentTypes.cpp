#include "DocumentTypes.h"

#include <algorithm>
#include <cctype>

DocumentType DocumentTypeOfPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return DocumentType::targa;
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (ext == ".BMP")
        return DocumentType::bmp;
    if (ext == ".JPG")
        return DocumentType::jpeg;
    return DocumentType::targa;
}

std::unique_ptr<CMorvaneDoc> CreateDocumentOfType(DocumentType type)
{
    switch (type) {
    case DocumentType::bmp: return std::make_unique<CMorvaneDocBmp>();
    case DocumentType::jpeg: return std::make_unique<CMorvaneDocJpg>();
    default: return std::make_unique<CMorvaneDoc>();
    }
}
