/*
 * Decodes image bytes into a texture of four bytes per pixel, and encodes such pixels as PNG in
 * memory or to a file. Decoding keeps the source's channel count and widens smaller pixels slice
 * by slice; encoding checks the picture first, then gathers the encoder's output through a
 * callback. Failures return false with a reason in the error string, which success leaves
 * untouched. A failed decode returns before the texture is changed.
 */
#include "platform/graphics/Image.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace platform {

namespace {

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// Closes the file on early returns. The result of closing is lost here, so WritePng closes by hand
// when it has to know.
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool ValidPicture(int width, int height, std::span<const std::uint8_t> rgba, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "the picture has no pixels";
        return false;
    }
    // Multiplied as long long so the product itself cannot overflow. The limit keeps the byte
    // count within int: 30000 by 20000 is 600,000,000 pixels, above 536,870,911, and is refused.
    if (static_cast<long long>(width) * height > std::numeric_limits<int>::max() / 4) {
        error = "the picture is too large";
        return false;
    }
    if (rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "fewer pixels than width * height * 4 bytes";
        return false;
    }
    return true;
}

// Grey, grey and alpha or RGB pixels as RGBA (grey in red, green and blue; opaque without alpha).
void ExpandToRgba(const std::uint8_t* in, int channels, std::size_t count, std::uint8_t* out) {
    // The pixels are built as integers and copied whole, so the lowest byte must come first in
    // memory to land in red.
    static_assert(std::endian::native == std::endian::little);
    auto put = [out](std::size_t i, std::uint32_t pixel) { std::memcpy(out + i * 4, &pixel, 4); };
    switch (channels) {
        case 1:
            // The multiplication repeats the grey byte three times: 0x80 becomes 0x808080, then
            // 0xFF808080 with full alpha.
            for (std::size_t i = 0; i < count; ++i) put(i, in[i] * 0x010101u | 0xFF000000u);
            break;
        case 2:
            for (std::size_t i = 0; i < count; ++i) {
                put(i, in[i * 2] * 0x010101u | std::uint32_t{in[i * 2 + 1]} << 24);
            }
            break;
        // Three channels: DecodeImage copies four-channel pixels directly and rejects counts
        // outside one to four.
        default:
            for (std::size_t i = 0; i < count; ++i) {
                put(i, in[i * 3] | std::uint32_t{in[i * 3 + 1]} << 8 |
                           std::uint32_t{in[i * 3 + 2]} << 16 | 0xFF000000u);
            }
            break;
    }
}

// The encoder may deliver its output in several pieces, so each is appended to the vector passed
// as context.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool DecodeImage(std::span<const std::uint8_t> bytes, Texture& texture, std::string& error) {
    // The decoder takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = bytes.empty() ? "no image data" : "image data too large";
        return false;
    }
    int width = 0, height = 0, channels = 0;
    // In the file's own channels: the decoder's conversion to RGBA goes a byte at a time, the
    // loop below a whole pixel.
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(
        bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 0));
    if (!pixels || channels < 1 || channels > 4) {
        const char* reason = pixels ? "unknown channels" : stbi_failure_reason();
        error = std::string("cannot decode the image: ") + (reason ? reason : "unknown format");
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    texture.width = width;
    texture.height = height;
    if (channels == 4) {
        texture.rgba.assign(pixels.get(), pixels.get() + count * 4);
    } else {
        // A slice at a time onto the end: no zeroing first of what the pixels fill anyway.
        constexpr std::size_t kSlice = 256;
        std::array<std::uint8_t, kSlice * 4> slice;
        texture.rgba.clear();
        texture.rgba.reserve(count * 4);
        for (std::size_t at = 0; at < count; at += kSlice) {
            // The last slice may be short: 600 pixels go as 256, 256 and 88.
            const std::size_t n = std::min(kSlice, count - at);
            ExpandToRgba(pixels.get() + at * static_cast<std::size_t>(channels), channels, n,
                         slice.data());
            texture.rgba.insert(texture.rgba.end(), slice.data(), slice.data() + n * 4);
        }
    }
    // Raised only once the new pixels are in place, so a change of version means a completed
    // decode.
    ++texture.version;
    return true;
}

bool EncodePng(int width, int height, std::span<const std::uint8_t> rgba,
               std::vector<std::uint8_t>& png, std::string& error) {
    if (!ValidPicture(width, height, rgba, error)) return false;
    png.clear();
    // The last argument is the row stride: rows are tightly packed, width * 4 bytes each.
    if (stbi_write_png_to_func(AppendBytes, &png, width, height, 4, rgba.data(), width * 4) == 0) {
        error = "cannot encode the PNG";
        return false;
    }
    return true;
}

bool WritePng(const std::filesystem::path& path, int width, int height,
              std::span<const std::uint8_t> rgba, std::string& error) {
    std::vector<std::uint8_t> png;
    // Encoding comes before opening, so a picture that cannot be encoded does not truncate a file
    // already at the path.
    if (!EncodePng(width, height, rgba, png, error)) return false;
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.string().c_str(), "wb"));
    if (!file) {
        error = "cannot open " + path.string() + " for writing";
        return false;
    }
    if (std::fwrite(png.data(), 1, png.size(), file.get()) != png.size()) {
        error = "cannot write " + path.string();
        return false;
    }
    // Buffered bytes may be written only on closing, so a write error can first show here.
    // Releasing the pointer first keeps its deleter from closing the file a second time.
    if (std::fclose(file.release()) != 0) {
        error = "cannot finish writing " + path.string();
        return false;
    }
    return true;
}

}  // namespace platform
