#include "platform/graphics/Image.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/Program.hpp"

namespace {

using platform::Texture;

// An odd-sized picture with every channel varying, alpha included.
std::vector<std::uint8_t> Pattern(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
            p[0] = static_cast<std::uint8_t>(x * 37);
            p[1] = static_cast<std::uint8_t>(y * 53);
            p[2] = static_cast<std::uint8_t>((x + y) * 19);
            p[3] = static_cast<std::uint8_t>(255 - x * y);
        }
    }
    return rgba;
}

TEST(PngImageTest, EncodeDecodeRoundTripKeepsSizeAndPixels) {
    const std::vector<std::uint8_t> source = Pattern(7, 5);
    std::vector<std::uint8_t> png;
    std::string error;
    ASSERT_TRUE(platform::EncodePng(7, 5, source, png, error)) << error;
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');

    Texture texture;
    const std::uint32_t version = texture.version;
    ASSERT_TRUE(platform::DecodeImage(png, texture, error)) << error;
    EXPECT_EQ(texture.width, 7);
    EXPECT_EQ(texture.height, 5);
    EXPECT_EQ(texture.rgba, source);
    EXPECT_NE(texture.version, version);
}

TEST(PngImageTest, WritePngFileDecodesToTheSamePixels) {
    TempFolder folder("image");
    ASSERT_FALSE(folder.path().empty());
    const std::filesystem::path path = folder / "written.png";
    const std::vector<std::uint8_t> source = Pattern(16, 9);
    std::string error;
    ASSERT_TRUE(platform::WritePng(path, 16, 9, source, error)) << error;

    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    Texture texture;
    ASSERT_TRUE(platform::DecodeImage(bytes, texture, error)) << error;
    EXPECT_EQ(texture.width, 16);
    EXPECT_EQ(texture.height, 9);
    EXPECT_EQ(texture.rgba, source);
    std::filesystem::remove(path);
}

TEST(PngImageTest, GarbageIsRefusedAndTheTextureKept) {
    const std::vector<std::uint8_t> garbage{1, 2, 3, 4, 5, 6, 7, 8, 9};
    Texture texture;
    texture.width = 2;
    texture.height = 1;
    texture.rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    const Texture before = texture;
    std::string error;
    EXPECT_FALSE(platform::DecodeImage(garbage, texture, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(texture.rgba, before.rgba);
    EXPECT_EQ(texture.version, before.version);
    EXPECT_FALSE(platform::DecodeImage({}, texture, error));
}

TEST(PngImageTest, EncodeRefusesTooFewPixels) {
    std::vector<std::uint8_t> png;
    std::string error;
    const std::vector<std::uint8_t> small(10);
    EXPECT_FALSE(platform::EncodePng(4, 4, small, png, error));
    EXPECT_FALSE(platform::EncodePng(0, 4, small, png, error));
}

TEST(PngImageTest, WriteToAMissingFolderFails) {
    const std::vector<std::uint8_t> source = Pattern(2, 2);
    std::string error;
    EXPECT_FALSE(platform::WritePng("/nonexistent-folder/x.png", 2, 2, source, error));
    EXPECT_NE(error.find("nonexistent"), std::string::npos);
}

}  // namespace
