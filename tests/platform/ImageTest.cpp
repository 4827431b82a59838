/*
 * Checks PNG encoding and decoding by comparing pixels byte for byte. A generated pattern goes
 * through the encoder, in memory or by way of a file, and back through the decoder. Since the
 * encoder takes RGBA, a small PNG writer in this test builds the pictures with one to four
 * channels, so decoding is also checked against bytes the encoder did not make. The remaining
 * tests cover refused input: garbage, too few pixels, a zero width and a folder that does not
 * exist.
 */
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
    // Four bytes per pixel, rows packed without padding: 7 by 5 gives 140 bytes.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
            // The casts keep the low eight bits, so wide pictures wrap: at x = 15, 555 becomes 43.
            p[0] = static_cast<std::uint8_t>(x * 37);
            p[1] = static_cast<std::uint8_t>(y * 53);
            p[2] = static_cast<std::uint8_t>((x + y) * 19);
            // Alpha varies without wrapping at the sizes used here: its lowest value is 231 for 7
            // by 5 and 135 for 16 by 9.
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
    // The PNG signature starts with the byte 0x89, so the letters begin at index 1.
    EXPECT_EQ(png[1], 'P');

    Texture texture;
    const std::uint32_t version = texture.version;
    ASSERT_TRUE(platform::DecodeImage(png, texture, error)) << error;
    EXPECT_EQ(texture.width, 7);
    EXPECT_EQ(texture.height, 5);
    EXPECT_EQ(texture.rgba, source);
    // A successful decode has to change the version, which tells holders of the texture that its
    // pixels are new; a refused one must leave it alone, as the garbage test checks.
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
    // istreambuf_iterator reads raw characters; a formatted istream_iterator would skip bytes that
    // look like white space and damage the picture.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    Texture texture;
    ASSERT_TRUE(platform::DecodeImage(bytes, texture, error)) << error;
    EXPECT_EQ(texture.width, 16);
    EXPECT_EQ(texture.height, 9);
    EXPECT_EQ(texture.rgba, source);
    std::filesystem::remove(path);
}

// A PNG of `channels` channels (grey, grey and alpha, RGB, RGBA), rows unfiltered in one stored
// deflate block, as the web's repacked glyph picture is.
std::vector<std::uint8_t> StoredPng(int width, int height, int channels,
                                    const std::vector<std::uint8_t>& pixels) {
    // The CRC-32 that PNG puts on each chunk, computed bit by bit. `0u - (c & 1)` is all ones when
    // the low bit is set and zero otherwise, so the polynomial is applied without a branch.
    auto crc = [](const std::uint8_t* data, std::size_t size) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < size; ++i) {
            c ^= data[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    // Most significant byte first, the order PNG uses for its numbers and zlib for its checksum.
    auto word = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    auto chunk = [&](std::vector<std::uint8_t>& out, const char* type,
                     const std::vector<std::uint8_t>& body) {
        word(out, static_cast<std::uint32_t>(body.size()));
        // Taken after the length is written, because the CRC covers the chunk's type and body but
        // not its length.
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        word(out, crc(out.data() + start, out.size() - start));
    };
    std::vector<std::uint8_t> rows;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    for (int y = 0; y < height; ++y) {
        // Each row starts with its filter type, and 0 means the bytes are stored as they are. A 7
        // by 5 RGBA picture has rows of 1 + 28 bytes, 145 in all.
        rows.push_back(0);
        rows.insert(rows.end(), pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
                    pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
    }
    // Adler-32 of the uncompressed data, filter bytes included, which zlib expects after the
    // compressed stream.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : rows) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // A stored deflate block has a 16-bit length, so the rows must come to at most 65,535 bytes
    // for this single block to hold them.
    const auto n = static_cast<std::uint16_t>(rows.size());
    // Two bytes of zlib header, then 1 for a final stored block, then the length and its
    // complement, low byte first. For 145 bytes these are 0x91 0x00 and 0x6E 0xFF.
    std::vector<std::uint8_t> zlib = {0x78,
                                      0x01,
                                      1,
                                      static_cast<std::uint8_t>(n),
                                      static_cast<std::uint8_t>(n >> 8),
                                      static_cast<std::uint8_t>(~n),
                                      static_cast<std::uint8_t>(~n >> 8)};
    zlib.insert(zlib.end(), rows.begin(), rows.end());
    word(zlib, b << 16 | a);
    // Indexed by the channel count, so entry 0 is a filler and `channels` must be 1 to 4.
    static constexpr std::uint8_t kColourType[] = {0, 0, 4, 2, 6};
    std::vector<std::uint8_t> header;
    word(header, static_cast<std::uint32_t>(width));
    word(header, static_cast<std::uint32_t>(height));
    // Eight bits per channel, then the colour type; the zeros are the compression method, the
    // filter method and no interlacing.
    header.insert(header.end(), {8, kColourType[channels], 0, 0, 0});
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", {});
    return png;
}

// Fewer channels than four come out as the RGBA they stand for: grey in red, green and blue,
// opaque where there is no alpha.
TEST(PngImageTest, GreyAndRgbPicturesDecodeToTheRgbaTheyMean) {
    const std::vector<std::uint8_t> rgba = Pattern(7, 5);
    for (int channels : {1, 2, 3, 4}) {
        SCOPED_TRACE(channels);
        std::vector<std::uint8_t> pixels, expected;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            // One channel is grey, two are grey and alpha, three are RGB and four are RGBA, so an
            // even count means alpha is present.
            const bool grey = channels <= 2, alpha = channels % 2 == 0;
            const std::uint8_t r = rgba[i], g = grey ? r : rgba[i + 1], b = grey ? r : rgba[i + 2];
            const std::uint8_t a = alpha ? rgba[i + 3] : 255;
            pixels.push_back(r);
            if (!grey) pixels.insert(pixels.end(), {g, b});
            if (alpha) pixels.push_back(a);
            // Built beside the input from the same values, with grey repeated and a missing alpha
            // set to 255.
            expected.insert(expected.end(), {r, g, b, a});
        }
        Texture texture;
        std::string error;
        ASSERT_TRUE(platform::DecodeImage(StoredPng(7, 5, channels, pixels), texture, error))
            << error;
        EXPECT_EQ(texture.width, 7);
        EXPECT_EQ(texture.height, 5);
        EXPECT_EQ(texture.rgba, expected);
    }
}

TEST(PngImageTest, GarbageIsRefusedAndTheTextureKept) {
    const std::vector<std::uint8_t> garbage{1, 2, 3, 4, 5, 6, 7, 8, 9};
    Texture texture;
    texture.width = 2;
    texture.height = 1;
    // The texture starts with a valid 2 by 1 picture, so a decoder that wrote before it had
    // checked its input would show.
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
    // 4 by 4 needs 64 bytes and `small` has 10. The next call needs no bytes at all, so there it
    // is the zero width that must be refused.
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
