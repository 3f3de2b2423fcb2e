// Which document class a file belongs to, by its extension, as the editor's
// document templates decide: ".TGA", ".BMP" and ".JPG" without regard to
// case, and the first template (TARGA) for anything else.
#pragma once

#include "MorvaneDoc.h"

#include <memory>
#include <string>

enum class DocumentType { targa, bmp, jpeg };

DocumentType DocumentTypeOfPath(const std::string& path);
std::unique_ptr<CMorvaneDoc> CreateDocumentOfType(DocumentType type);
