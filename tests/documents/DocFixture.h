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
    static std::vector<std::uint8_t> packedRows(const CMorvaneDoc& doc)
    {
        const WorkImage* image = doc.GetWorkImage();
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(3 * image->width * image->height));
        CMorvaneDoc::PackRows(image->width, image->height, image->Bits(), rows.data());
        return rows;
    }

    // What a refused file shows: the format's message, then the framework's.
    static std::vector<std::string> refused(const std::string& message)
    {
        return {message, "Das Dokument konnte nicht geöffnet werden."};
    }
};
