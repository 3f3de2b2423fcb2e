// Opening and saving documents from hand-made files, with the message boxes
// they show recorded.
#pragma once

#include "MorvaneDoc.h"
#include "PictureFiles.h"
#include "afxtesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Makes the memory checks read a file of the test's instead of the system's,
// for as long as it lives.
class MeminfoForTesting {
public:
    MeminfoForTesting(const std::string& path, const std::string& content)
    {
        writeFile(path, std::vector<std::uint8_t>(content.begin(), content.end()));
        AfxSetMeminfoPathForTesting(path.c_str());
    }
    ~MeminfoForTesting() { AfxSetMeminfoPathForTesting(nullptr); }
    MeminfoForTesting(const MeminfoForTesting&) = delete;
    MeminfoForTesting& operator=(const MeminfoForTesting&) = delete;
};

struct DocFixture : ::testing::Test {
    TempDir dir;
    ScriptedMessageBoxes boxes;

    template <typename Doc>
    std::unique_ptr<Doc> open(const std::vector<std::uint8_t>& bytes, const std::string& name = "in.dat")
    {
        writeFile(dir.file(name), bytes);
        auto doc = std::make_unique<Doc>();
        if (!doc->OnOpenDocument(dir.file(name).c_str()))
            return nullptr;
        return doc;
    }

    // The picture's rows as 3 · width bytes each, bottom row first.
    // The picture as a save into a format without alpha writes it: an
    // extra plane flattened in (over white, rounded).
    static std::vector<std::uint8_t> packedRows(const CMorvaneDoc& doc)
    {
        const WorkImage* image = doc.GetWorkImage();
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(3 * image->width * image->height));
        CMorvaneDoc::PackRows(image->width, image->height, image->Bits(), rows.data());
        if (const WorkImage* plane = image->Extra())
            for (int y = 0; y < image->height; ++y) {
                std::uint8_t* row = rows.data() + 3 * static_cast<std::size_t>(y) * image->width;
                FlattenRow(row, plane->Bits() + y * plane->stride, doc.GetPlaneLayout(),
                           static_cast<std::uint32_t>(image->width), row);
            }
        return rows;
    }
    // The extra plane's rows without fill, bottom row first.
    static std::vector<std::uint8_t> planeRows(const CMorvaneDoc& doc)
    {
        const WorkImage* plane = doc.GetWorkImage()->Extra();
        std::vector<std::uint8_t> rows;
        if (!plane)
            return rows;
        const std::size_t rowBytes = static_cast<std::size_t>(plane->PixelBytes()) * plane->width;
        for (int y = 0; y < plane->height; ++y)
            rows.insert(rows.end(), plane->Bits() + y * plane->stride, plane->Bits() + y * plane->stride + rowBytes);
        return rows;
    }

    // What a refused file shows: the format's message, then the framework's.
    static std::vector<std::string> refused(const std::string& message)
    {
        return {message, "Das Dokument konnte nicht geöffnet werden."};
    }
};
