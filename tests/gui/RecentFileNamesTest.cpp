#include "GuiFixture.h"

namespace {

TEST(RecentFileNamesTest, LongPathsKeepTheirNameAndTheNearestFolders)
{
    // clang-format off
    struct Case { const char* path; const char* shown; } cases[] = {
        {"/tmp/bild.tga", "/tmp/bild.tga"},
        {"/home/anna/Bilder/Urlaub/2026/Sommer/strand.jpg", "…/Bilder/Urlaub/2026/Sommer/strand.jpg"},
        {"/a/ein-sehr-langer-ordnername-der-nicht-passt/und-noch-einer/bild.bmp", "…/und-noch-einer/bild.bmp"},
        {"/daten/ein-dateiname-der-allein-schon-zu-lang-ist-für-die-liste.tga",
         "…/ein-dateiname-der-allein-schon-zu-lang-ist-für-die-liste.tga"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(AfxAbbreviatePath(c.path), c.shown) << c.path;
}

}  // namespace
