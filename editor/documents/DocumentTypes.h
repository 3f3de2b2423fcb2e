// The picture file types, one row each: the editor's document templates are
// built from these rows in this order (the open dialog lists them so), and
// morvane-batch picks its documents from them by the same extension rule.
#pragma once

#include "afxobject.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class CMorvaneDoc;
class Image;

// The resource ids of the document types: each names its template's menu,
// icon and document strings.
constexpr UINT IDR_MORVATYPE_TGA = 129;
constexpr UINT IDR_MORVATYPE_BMP = 130;
constexpr UINT IDR_MORVATYPE_JPG = 131;
constexpr UINT IDR_MORVATYPE_PNG = 132;

struct DocumentType {
    // ".JPG;.JPEG": a path matches any of them without regard to case; a name
    // saved without one gets the first.
    const char* extensions;
    const char* filterName;  // the open dialog's filter, "TARGA Grafik (*.tga)"
    const CRuntimeClass* documentClass;
    UINT resourceId;
    // An empty format image that reads and writes the type's files.
    std::unique_ptr<Image> (*createImage)();
    // False for a type whose document asks for its settings and saves itself:
    // the framework's save through the archive is refused.
    bool savedThroughArchive;
    // The bytes every file of the type starts with; empty for TARGA, which
    // has none.
    std::string_view signature;
};

// Every type, in template order; the first one takes any unknown extension.
std::span<const DocumentType> DocumentTypes();

// The type one of whose extensions the path ends with, else the first.
const DocumentType& DocumentTypeOfPath(const std::string& path);

// The type whose signature the file starts with, else the type of its name
// (TARGA files have no signature). Only a regular file is looked into: a
// FIFO or a device is not read before its document reads it.
const DocumentType& DocumentTypeOfFile(const std::string& path);

// The type whose signature the bytes start with, or null.
const DocumentType* DocumentTypeOfSignature(std::span<const std::uint8_t> head);

// The type of a document class, or of the nearest base class that has one.
const DocumentType& DocumentTypeOfClass(const CRuntimeClass* documentClass);

// The open dialog's filter of every type's pictures.
const char* AllPicturesFilter();

// A new, empty document of the type.
std::unique_ptr<CMorvaneDoc> CreateDocumentOfType(const DocumentType& type);

// The seven document strings of the type's template.
std::string DocumentStringsOf(const DocumentType& type);
