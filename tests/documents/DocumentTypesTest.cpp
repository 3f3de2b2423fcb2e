#include "DocumentTypes.h"
#include "MorvaneDoc.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentTypesTest, TemplatesInOrderWithTheirDocumentStrings)
{
    const auto types = DocumentTypes();
    ASSERT_EQ(types.size(), 4u);
    const std::vector<std::pair<UINT, std::string>> expected{
        {129, "\nMorva\nMorva\nTARGA Grafik (*.tga)\n.TGA\nMorvane.Document\nMorva Document"},
        {130, "\nMorva\nMorva\nBitmap Grafik (*.bmp)\n.BMP\nMorvane.Document\nMorva Document"},
        {131, "\nMorva\nMorva\nJPEG-Grafik (*.jpg)\n.JPG\nMorvane.Document\nMorva Document"},
        {132, "\nMorva\nMorva\nPNG-Grafik (*.png)\n.PNG\nMorvane.Document\nMorva Document"},
    };
    const std::vector<const CRuntimeClass*> classes{RUNTIME_CLASS(CMorvaneDoc), RUNTIME_CLASS(CMorvaneDocBmp),
                                                    RUNTIME_CLASS(CMorvaneDocJpg), RUNTIME_CLASS(CMorvaneDocPng)};
    for (std::size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(types[i].resourceId, expected[i].first);
        EXPECT_EQ(DocumentStringsOf(types[i]), expected[i].second);
        EXPECT_EQ(types[i].documentClass, classes[i]);
        EXPECT_EQ(CreateDocumentOfType(types[i])->GetRuntimeClass(), classes[i]);
    }
}

TEST(DocumentTypesTest, TheExtensionDecidesWithoutRegardToCaseAndTargaTakesTheRest)
{
    const std::vector<std::pair<std::string, UINT>> cases{
        {"bild.tga", IDR_MORVATYPE_TGA},       {"bild.BMP", IDR_MORVATYPE_BMP},
        {"/a/b/bild.Jpg", IDR_MORVATYPE_JPG},  {"bild.jpeg", IDR_MORVATYPE_TGA},
        {"bild", IDR_MORVATYPE_TGA},           {"ordner.jpg/bild", IDR_MORVATYPE_TGA},
        {"bild.bmp.tga", IDR_MORVATYPE_TGA},   {".jpg", IDR_MORVATYPE_JPG},
        {"bildjpg", IDR_MORVATYPE_TGA},        {"", IDR_MORVATYPE_TGA},
        {"bild.png", IDR_MORVATYPE_PNG},       {"/x/BILD.PNG", IDR_MORVATYPE_PNG},
        {"bild.pNg", IDR_MORVATYPE_PNG},       {"bild.gif", IDR_MORVATYPE_TGA},
    };
    for (const auto& [path, id] : cases)
        EXPECT_EQ(DocumentTypeOfPath(path).resourceId, id) << path;
}

} // namespace
