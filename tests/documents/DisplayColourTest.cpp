// The display's conversion of a picture's colours to sRGB, against Little
// CMS's own transform of the same profile.
#include "DisplayColour.h"
#include "PictureFiles.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::string kProfiles = "/usr/share/color/icc/";

std::vector<std::uint8_t> profile(const std::string& name)
{
    if (!std::filesystem::exists(kProfiles + name))
        ADD_FAILURE() << kProfiles + name << " is missing: install icc-profiles-free and libgs-common";
    return readFile(kProfiles + name);
}

// Every fifth value of each channel, as surface pixels.
std::vector<std::uint32_t> colourGrid()
{
    std::vector<std::uint32_t> pixels;
    for (unsigned r = 0; r < 256; r += 5)
        for (unsigned g = 0; g < 256; g += 5)
            for (unsigned b = 0; b < 256; b += 5)
                pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
    return pixels;
}

TEST(DisplayColour, ConvertsAsLittleCmsDoes)
{
    for (const char* name : {"compatibleWithAdobeRGB1998.icc", "ghostscript/rommrgb.icc", "LStar-RGB.icc"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = profile(name);
        const auto colour = DisplayColour::ForProfile(bytes);
        ASSERT_TRUE(colour);
        std::vector<std::uint32_t> ours = colourGrid();
        std::vector<std::uint32_t> theirs = ours;
        std::vector<std::uint32_t> plain = ours;
        // An odd count, so that the vector path leaves a tail to the plain one.
        colour->ToSrgb(ours.data(), static_cast<int>(ours.size()) - 3);
        colour->ToSrgb(ours.data() + ours.size() - 3, 3);
        colour->ToSrgbPlain(plain.data(), static_cast<int>(plain.size()));
        EXPECT_TRUE(ours == plain) << "the vector path gives other pixels than the plain one";

        cmsHPROFILE in = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
        cmsDoTransform(t, theirs.data(), theirs.data(), static_cast<cmsUInt32Number>(theirs.size()));
        cmsDeleteTransform(t);
        cmsCloseProfile(srgb);
        cmsCloseProfile(in);

        int largest = 0;
        bool changed = false;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i] >> 24, 0xFFu);
            changed = changed || (ours[i] & 0xFFFFFF) != (colourGrid()[i] & 0xFFFFFF);
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(int(ours[i] >> 8 * c & 0xFF) - int(theirs[i] >> 8 * c & 0xFF)));
        }
        EXPECT_TRUE(changed);
        EXPECT_LE(largest, 2);
    }
}

TEST(DisplayColour, NoneWhereThePictureIsShownAsItIs)
{
    std::vector<std::uint8_t> broken = profile("compatibleWithAdobeRGB1998.icc");
    broken.resize(200);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"no profile", {}},
        {"sRGB", profile("sRGB.icc")},
        {"grey", profile("Gray.icc")},
        {"CMYK", profile("ghostscript/default_cmyk.icc")},
        {"cut short", broken},
        {"noise", std::vector<std::uint8_t>(3000, 0x5A)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(DisplayColour::ForProfile(c.bytes)) << c.what;
}

}  // namespace
