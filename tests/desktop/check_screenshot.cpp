// Checks a screenshot of the desktop game: that it shows the sky and the track, or that two
// captures differ. Exits 0 when the check holds; prints the measured figures either way.
//
//   check_screenshot show FILE WIDTH HEIGHT
//   check_screenshot frame FILE WIDTH HEIGHT   (the same without the track)
//   check_screenshot differ FILE_A FILE_B

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string_view>

#include <stb/stb_image.h>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};

    const unsigned char* At(int x, int y) const {
        return pixels.get() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

bool Load(const char* path, Picture& picture) {
    int channels = 0;
    picture.pixels.reset(stbi_load(path, &picture.width, &picture.height, &channels, 4));
    if (!picture.pixels) {
        std::printf("cannot read %s: %s\n", path, stbi_failure_reason());
        return false;
    }
    return true;
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};

double Luminance(const unsigned char* p) {
    return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
}

// Distance in RGB from the sky's colours: the renderer's sky is the camera's background colour
// mixed towards white, lighter down to the horizon, so every sky pixel lies on the segment from
// the top colour (with a little slack beyond it) to white.
double DistanceFromSkyLine(const unsigned char* p, Rgb sky) {
    const Rgb d{255 - sky.r, 255 - sky.g, 255 - sky.b};
    const Rgb v{p[0] - sky.r, p[1] - sky.g, p[2] - sky.b};
    const double dd = d.r * d.r + d.g * d.g + d.b * d.b;
    const double t = std::clamp(dd > 0 ? (v.r * d.r + v.g * d.g + v.b * d.b) / dd : 0, -0.25, 1.0);
    const Rgb off{v.r - t * d.r, v.g - t * d.g, v.b - t * d.b};
    return std::sqrt(off.r * off.r + off.g * off.g + off.b * off.b);
}

int Show(const char* path, int width, int height, bool withTrack = true) {
    Picture pic;
    if (!Load(path, pic)) return 1;
    bool ok = true;
    auto check = [&](bool holds, const char* what) {
        std::printf("%s: %s\n", holds ? "ok  " : "FAIL", what);
        ok = ok && holds;
    };
    std::printf("%s: %dx%d\n", path, pic.width, pic.height);
    check(pic.width == width && pic.height == height, "size as asked");
    if (pic.width < 8 || pic.height < 8) return 1;

    // Not flat, not dark: many colours and a spread of brightness.
    std::set<unsigned> colours;
    double sum = 0, sumSq = 0;
    const double n = static_cast<double>(pic.width) * pic.height;
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            const unsigned char* p = pic.At(x, y);
            colours.insert((p[0] >> 3u) << 10u | (p[1] >> 3u) << 5u | (p[2] >> 3u));
            const double l = Luminance(p);
            sum += l;
            sumSq += l * l;
        }
    }
    const double mean = sum / n;
    const double spread = std::sqrt(std::max(0.0, sumSq / n - mean * mean));
    std::printf("     %zu colours, mean luminance %.1f, spread %.1f\n", colours.size(), mean,
                spread);
    check(colours.size() >= 64 && spread >= 8, "not a flat picture");
    check(mean >= 70, "not a dark picture");

    // The sky: the colour along the top rows, bright and bluish.
    Rgb sky;
    const int skyRows = std::max(1, pic.height / 50);
    for (int y = 0; y < skyRows; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            const unsigned char* p = pic.At(x, y);
            sky.r += p[0];
            sky.g += p[1];
            sky.b += p[2];
        }
    }
    const double skyCount = static_cast<double>(skyRows) * pic.width;
    sky = {sky.r / skyCount, sky.g / skyCount, sky.b / skyCount};
    std::printf("     sky at the top %.0f %.0f %.0f\n", sky.r, sky.g, sky.b);
    check(sky.b >= 150 && sky.b >= sky.r && sky.b + 10 >= sky.g, "a bright blue sky at the top");

    auto fraction = [&](int y0, int y1, auto&& test) {
        long hits = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < pic.width; ++x) hits += test(pic.At(x, y)) ? 1 : 0;
        }
        return static_cast<double>(hits) / (static_cast<double>(y1 - y0) * pic.width);
    };
    const double skyShare = fraction(0, pic.height / 3, [&](const unsigned char* p) {
        return DistanceFromSkyLine(p, sky) <= 10;
    });
    const double groundShare = fraction(pic.height / 2, pic.height, [&](const unsigned char* p) {
        return DistanceFromSkyLine(p, sky) > 24;
    });
    std::printf("     sky covers %.0f%% of the top third, other colours %.0f%% of the lower half\n",
                skyShare * 100, groundShare * 100);
    check(skyShare >= 0.4, "sky over a fair share of the top third");
    if (withTrack) check(groundShare >= 0.25, "the track over a fair share of the lower half");
    return ok ? 0 : 1;
}

int Differ(const char* pathA, const char* pathB) {
    Picture a, b;
    if (!Load(pathA, a) || !Load(pathB, b)) return 1;
    if (a.width != b.width || a.height != b.height) {
        std::printf("ok  : the captures differ in size\n");
        return 0;
    }
    long changed = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const unsigned char* p = a.At(x, y);
            const unsigned char* q = b.At(x, y);
            const int d =
                std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
            changed += d > 16 ? 1 : 0;
        }
    }
    const double share = static_cast<double>(changed) / (static_cast<double>(a.width) * a.height);
    std::printf("%s: %.2f%% of the pixels changed\n", share >= 0.005 ? "ok  " : "FAIL",
                share * 100);
    return share >= 0.005 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "show" && argc == 5) return Show(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    // A frame of the game at any moment: a death may leave the track out of sight.
    if (mode == "frame" && argc == 5) {
        return Show(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), false);
    }
    if (mode == "differ" && argc == 4) return Differ(argv[2], argv[3]);
    std::fputs(
        "usage: check_screenshot show FILE WIDTH HEIGHT\n"
        "       check_screenshot frame FILE WIDTH HEIGHT\n"
        "       check_screenshot differ FILE_A FILE_B\n",
        stderr);
    return 2;
}
