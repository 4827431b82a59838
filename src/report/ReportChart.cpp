/*
 * Draws a report as a PNG with two plots: pass rates over stacked deaths above, designed and
 * measured difficulty below. Painter turns rectangles, lines, dots and text into textured
 * triangles in a draw list, PaintDrawList rasterises that list on the CPU, and WriteReportChart
 * runs both and saves the pixels. Coordinates have y up from the bottom-left until the rasteriser
 * flips the rows. What is drawn later covers what came before, so grids go first. The list points
 * at textures owned by the painter and the font, so both must outlive the painting.
 */
#include "report/ReportChart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/graphics/Image.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/Shapes.hpp"
#include "platform/ui/TextLayout.hpp"
#include "platform/ui/UiMeshBuilder.hpp"

using platform::Color;
using platform::Vector2;

namespace {

constexpr Color kInk{0.16f, 0.18f, 0.24f, 1};
constexpr Color kGrid{0.86f, 0.88f, 0.92f, 1};
constexpr Color kHuman{0.13f, 0.62f, 0.38f, 1};
constexpr Color kPilot{0.15f, 0.35f, 0.85f, 1};
// Gap, frontal hit, side hit, sliding block.
constexpr Color kCause[kDeathCauses] = {{0.45f, 0.45f, 0.50f, 0.85f},
                                        {0.90f, 0.33f, 0.30f, 0.85f},
                                        {0.97f, 0.65f, 0.20f, 0.85f},
                                        {0.62f, 0.38f, 0.80f, 0.85f}};
constexpr Color kDesigned{0.95f, 0.55f, 0.10f, 1};
constexpr Color kMeasured{0.15f, 0.35f, 0.85f, 1};
// The same blue as kMeasured but translucent, so the grid shows through the bar and the median dot
// stands out on it.
constexpr Color kSpread{0.15f, 0.35f, 0.85f, 0.35f};
constexpr Color kReaction{0.13f, 0.62f, 0.38f, 1};
constexpr float kDifficultyPanel = 300;  // height of the lower plot
// Indexed like kCause and LevelRow::deaths, so the three must keep one order.
constexpr const char* kCauseName[kDeathCauses] = {"gap", "frontal hit", "side hit",
                                                  "sliding block"};

// Adds shapes to the draw list. Each method selects its texture before adding vertices, as the
// call before it may have left another one in use.
class Painter {
  public:
    Painter(platform::UiDrawList& list, const platform::Font& font)
        : b_(list), font_(font), solid_(platform::MakeSolid()), dot_(platform::MakeCircle(32)) {}

    void Rect(float x, float y, float w, float h, Color c) {
        b_.Use(&solid_);
        b_.AddQuad({}, {x, y, w, h}, {0, 0}, {1, 1}, c);
    }
    // Builds a quad around the segment, with n half the width at right angles to it. From (0,0) to
    // (10,0) at width 3, n is (0,1.5) and the quad spans y -1.5 to 1.5. The ends are flat, and a
    // segment of no length is dropped, as it has no direction to divide out.
    void Line(Vector2 a, Vector2 b, float width, Color c) {
        Vector2 d = b - a;
        float len = std::sqrt(d.x * d.x + d.y * d.y);
        if (len <= 0) return;
        Vector2 n{-d.y / len * width * 0.5f, d.x / len * width * 0.5f};
        b_.Use(&solid_);
        auto v = [&](Vector2 p) { return b_.Vertex(p, {0.5f, 0.5f}, c); };
        b_.Quad(v(a - n), v(b - n), v(b + n), v(a + n));
    }
    // A square of side 2r carrying the circle texture, whose alpha gives the round shape.
    void Dot(Vector2 p, float r, Color c) {
        b_.Use(&dot_);
        b_.AddQuad({}, {p.x - r, p.y - r, 2 * r, 2 * r}, {0, 0}, {1, 1}, c);
    }
    // Uses the font and size that Text is given, so the legends can place each entry after the one
    // before.
    float Width(std::string_view s, float size) const {
        return platform::MeasureText(font_, s, size, 0).width;
    }
    // Text with its anchor at `at`, aligned as told.
    void Text(std::string_view s, Vector2 at, float size, Color c,
              platform::HorizontalAlign h = platform::HorizontalAlign::Left,
              platform::VerticalAlign v = platform::VerticalAlign::Middle) {
        platform::LayoutText(font_, s, size, {h, v}, 0, glyphs_);
        b_.Use(&font_.atlas());
        // Glyph quads are laid out around the origin, so the translation puts the anchor at the
        // wanted point.
        for (const platform::GlyphQuad& g : glyphs_) {
            b_.AddQuad(platform::Affine2::Translate(at), {g.x0, g.y0, g.x1 - g.x0, g.y1 - g.y0},
                       {g.u0, g.v0}, {g.u1, g.v1}, c);
        }
    }

  private:
    platform::UiMeshBuilder b_;
    const platform::Font& font_;
    // The list points at these: the painter lives as long as the list is painted.
    platform::Texture solid_, dot_;
    // Scratch space for Text, kept between calls so its storage can be reused.
    std::vector<platform::GlyphQuad> glyphs_;
};

struct Area {
    float x, y, w, h;  // bottom-left, y up
};

// Moves per 10 s as designed (a line) and as measured (the median, with the middle half of the
// seeds as a bar) on the left scale; the median longest passable reaction on the right, 0-1 s.
void DrawDifficulty(Painter& p, const Report& report, Area a) {
    const std::size_t n = report.rows.size();
    // Starting at 1 keeps the scale above zero even when no row has a design or a measurement. An
    // undesigned row's -1 cannot raise it.
    float most = 1;
    for (const LevelRow& r : report.rows) {
        most = std::max({most, r.designed, Quantile(r.densities, 0.75f)});
    }
    // Rounded up to a multiple of 4 so the five grid lines get whole numbers: 9.3 becomes 12,
    // labelled 0, 3, 6, 9 and 12.
    const float scale = std::ceil(most / 4) * 4;
    char text[64];
    for (int k = 0; k <= 4; ++k) {
        const float y = a.y + a.h * static_cast<float>(k) / 4;
        p.Rect(a.x, y - 0.5f, a.w, 1, kGrid);
        std::snprintf(text, sizeof text, "%g", scale * static_cast<float>(k) / 4);
        p.Text(text, {a.x - 10, y}, 16, kInk, platform::HorizontalAlign::Right);
        std::snprintf(text, sizeof text, "%.2f s", 0.25f * static_cast<float>(k));
        p.Text(text, {a.x + a.w + 10, y}, 16, kInk, platform::HorizontalAlign::Left);
    }
    p.Rect(a.x, a.y, 1.5f, a.h, kInk);
    p.Rect(a.x, a.y, a.w, 1.5f, kInk);
    p.Text("moves per 10 s", {a.x, a.y + a.h + 22}, 16, kInk);
    p.Text("longest passable reaction", {a.x + a.w, a.y + a.h + 22}, 16, kInk,
           platform::HorizontalAlign::Right);
    if (n == 0) return;
    const float slot = a.w / static_cast<float>(n);
    // Each level has an equal slot and is drawn at its middle, so the first and last keep half a
    // slot from the edges.
    auto cx = [&](std::size_t i) { return a.x + slot * (static_cast<float>(i) + 0.5f); };
    auto my = [&](float moves) { return a.y + a.h * std::clamp(moves / scale, 0.0f, 1.0f); };
    // The right scale is fixed at one second, so longer reactions sit on the top edge.
    auto ry = [&](float seconds) { return a.y + a.h * std::clamp(seconds, 0.0f, 1.0f); };
    for (std::size_t i = 0; i < n; ++i) {
        const LevelRow& r = report.rows[i];
        const float lo = my(Quantile(r.densities, 0.25f)), hi = my(Quantile(r.densities, 0.75f));
        // At least one pixel high, so the bar still shows when both quartiles are equal.
        p.Rect(cx(i) - slot * 0.3f, lo, slot * 0.6f, std::max(hi - lo, 1.0f), kSpread);
    }
    // Rounds n / 20 up, which keeps the labels to 20 at the most: 50 levels give 3, so levels at
    // index 0, 3, 6 and on to 48 are named.
    const std::size_t every = std::max<std::size_t>(1, (n + 19) / 20);
    for (std::size_t i = 0; i < n; i += every) {
        std::snprintf(text, sizeof text, "%d", report.rows[i].level);
        p.Text(text, {cx(i), a.y - 16}, 15, kInk, platform::HorizontalAlign::Center);
    }
    const float dot = n > 60 ? 2.5f : 4.5f;
    for (std::size_t i = 0; i < n; ++i) {
        const LevelRow& r = report.rows[i];
        if (i + 1 < n) {
            const LevelRow& s = report.rows[i + 1];
            // Both ends need a design, so a row marked -1 breaks the line instead of pulling it
            // down to the axis.
            if (r.designed >= 0 && s.designed >= 0) {
                p.Line({cx(i), my(r.designed)}, {cx(i + 1), my(s.designed)}, 3, kDesigned);
            }
            p.Line({cx(i), ry(Quantile(r.reactions, 0.5f))},
                   {cx(i + 1), ry(Quantile(s.reactions, 0.5f))}, 2, kReaction);
        }
        p.Dot({cx(i), my(Quantile(r.densities, 0.5f))}, dot, kMeasured);
    }
    float lx = a.x;
    const float ly = a.y - 50;
    // Each call moves lx past its own entry, so the order of the calls is the order on the chart.
    auto key = [&](Color c, const char* name) {
        p.Line({lx, ly}, {lx + 26, ly}, 3, c);
        p.Text(name, {lx + 34, ly}, 16, kInk);
        lx += 34 + p.Width(name, 16) + 28;
    };
    key(kDesigned, "designed moves");
    key(kMeasured, "measured moves (median, middle half)");
    key(kReaction, "longest passable reaction (median)");
}

void Draw(Painter& p, const Report& report, int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The pass rates and deaths above, the difficulty below.
    const float left = 90, right = 80, top = 80, bottom = 120 + kDifficultyPanel + 130;
    // At 1400 by 1160 this plot is 1230 by 530 with its base at y 550. The lower plot ends at y
    // 420, and the 130 between holds the level numbers, the axis name, the legend and the lower
    // plot's headings.
    const float pw = w - left - right, ph = h - top - bottom;
    const float x0 = left, y0 = bottom;  // plot's bottom-left, y up
    const std::size_t n = report.rows.size();

    char text[160];
    // Relies on rows sorted by level, so the first and last give the range. The seed count is the
    // first row's and stands for the whole report.
    const int first = n ? report.rows.front().level : 0, last = n ? report.rows.back().level : 0;
    int seeds = n ? report.rows.front().seeds : 0;
    std::snprintf(text, sizeof text, "Rollway difficulty: levels %d-%d, %d seeds each", first, last,
                  seeds);
    p.Text(text, {left, h - 40}, 28, kInk);

    // Bars share the right-hand scale: deaths per level.
    int most = 1;
    // The bars are stacked, so the scale must fit a level's sum over all causes, not its largest
    // single one.
    for (const LevelRow& r : report.rows) {
        int sum = 0;
        for (int c : r.deaths) sum += c;
        most = std::max(most, sum);
    }
    // Five deaths, for example, become 8, with grid labels 0, 2, 4, 6 and 8.
    most = (most + 3) / 4 * 4;  // whole numbers at every grid line
    // Grid and the left scale, 0 to 100 %.
    for (int k = 0; k <= 4; ++k) {
        const float y = y0 + ph * static_cast<float>(k) / 4;
        p.Rect(x0, y - 0.5f, pw, 1, kGrid);
        std::snprintf(text, sizeof text, "%d%%", k * 25);
        p.Text(text, {x0 - 10, y}, 16, kInk, platform::HorizontalAlign::Right);
        std::snprintf(text, sizeof text, "%d", most * k / 4);
        p.Text(text, {x0 + pw + 10, y}, 16, kInk, platform::HorizontalAlign::Left);
    }
    p.Text("autopilot deaths", {x0 + pw, y0 + ph + 22}, 16, kInk, platform::HorizontalAlign::Right);
    p.Text("share of seeds", {x0, y0 + ph + 22}, 16, kInk);
    p.Rect(x0, y0, 1.5f, ph, kInk);
    p.Rect(x0, y0, pw, 1.5f, kInk);

    // Without rows the slot width would divide by zero, so an empty report stops at the title,
    // grid and axes.
    if (n == 0) return;
    const float slot = pw / static_cast<float>(n);
    auto cx = [&](std::size_t i) { return x0 + slot * (static_cast<float>(i) + 0.5f); };
    for (std::size_t i = 0; i < n; ++i) {
        const LevelRow& r = report.rows[i];
        float y = y0;
        for (int c = 0; c < kDeathCauses; ++c) {
            // Each cause starts where the one below it ended. With a scale of 8 and a plot 530
            // high, two deaths make a piece 132.5 high.
            const float bh = ph * static_cast<float>(r.deaths[static_cast<std::size_t>(c)]) /
                             static_cast<float>(most);
            if (bh > 0) p.Rect(cx(i) - slot * 0.35f, y, slot * 0.7f, bh, kCause[c]);
            y += bh;
        }
    }
    // Level numbers along the bottom, thinned to fit.
    const std::size_t every = std::max<std::size_t>(1, (n + 19) / 20);
    for (std::size_t i = 0; i < n; i += every) {
        std::snprintf(text, sizeof text, "%d", report.rows[i].level);
        p.Text(text, {cx(i), y0 - 16}, 15, kInk, platform::HorizontalAlign::Center);
    }
    p.Text("level", {x0 + pw * 0.5f, y0 - 42}, 17, kInk, platform::HorizontalAlign::Center);

    // A row without seeds counts as 0 % rather than dividing by zero.
    auto share = [&](int part, int whole) {
        return y0 + ph * (whole > 0 ? static_cast<float>(part) / static_cast<float>(whole) : 0);
    };
    // The segment to the next level is drawn before this level's dot, and the next dot is drawn a
    // round later, so dots lie on top of their line at both ends.
    auto series = [&](Color c, auto value) {
        for (std::size_t i = 0; i < n; ++i) {
            Vector2 a{cx(i), value(report.rows[i])};
            if (i + 1 < n) p.Line(a, {cx(i + 1), value(report.rows[i + 1])}, 3, c);
            p.Dot(a, n > 60 ? 2.5f : 4.5f, c);
        }
    };
    series(kHuman, [&](const LevelRow& r) { return share(r.human, r.seeds); });
    series(kPilot, [&](const LevelRow& r) { return share(r.passed, r.seeds); });

    // Legend.
    float lx = left;
    const float ly = y0 - 70;
    // A line entry gets a dot to match its series, and a bar entry a filled box.
    auto key = [&](Color c, const char* name, bool line) {
        if (line) {
            p.Line({lx, ly}, {lx + 26, ly}, 3, c);
            p.Dot({lx + 13, ly}, 4.5f, c);
        } else {
            p.Rect(lx, ly - 8, 26, 16, c);
        }
        p.Text(name, {lx + 34, ly}, 16, kInk);
        lx += 34 + p.Width(name, 16) + 28;
    };
    key(kHuman, "passable with human reactions", true);
    key(kPilot, "autopilot passes", true);
    for (int c = 0; c < kDeathCauses; ++c) key(kCause[c], kCauseName[c], false);

    DrawDifficulty(p, report, {x0, 120, pw, kDifficultyPanel});
}

}  // namespace

std::vector<std::uint8_t> PaintDrawList(const platform::UiDrawList& list, int width, int height,
                                        Color background) {
    // Three floats per pixel: the background is opaque, so no alpha is kept, and layers blend
    // without rounding to bytes in between.
    std::vector<float> px(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < px.size(); i += 3) {
        px[i] = background.r;
        px[i + 1] = background.g;
        px[i + 2] = background.b;
    }
    auto sample = [](const platform::Texture* t, float u, float v, float rgba[4]) {
        // Without usable texture data the sample is opaque white, which leaves the vertex colour
        // unchanged.
        if (!t || t->width <= 0 || t->height <= 0 || t->rgba.empty()) {
            rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1;
            return;
        }
        // Bilinear, clamped to the edge.
        float fx = std::clamp(u * static_cast<float>(t->width) - 0.5f, 0.0f,
                              static_cast<float>(t->width - 1));
        // Texel centres lie at halves, hence the 0.5: in a texture 4 high, v 0.5 gives 1.5, an
        // even mix of rows 1 and 2.
        float fy = std::clamp(v * static_cast<float>(t->height) - 0.5f, 0.0f,
                              static_cast<float>(t->height - 1));
        int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        // On the last column or row the neighbour is the texel itself, so nothing is read past the
        // end.
        int jx = std::min(ix + 1, t->width - 1), jy = std::min(iy + 1, t->height - 1);
        float ax = fx - static_cast<float>(ix), ay = fy - static_cast<float>(iy);
        for (int c = 0; c < 4; ++c) {
            auto at = [&](int x, int y) {
                return static_cast<float>(
                           t->rgba[(static_cast<std::size_t>(y) * t->width + x) * 4 + c]) /
                       255.0f;
            };
            float top = at(ix, iy) * (1 - ax) + at(jx, iy) * ax;
            float bot = at(ix, jy) * (1 - ax) + at(jx, jy) * ax;
            rgba[c] = top * (1 - ay) + bot * ay;
        }
    };
    for (const platform::UiBatch& batch : list.batches) {
        // Three indices make a triangle; one or two left over at the end are ignored.
        for (std::uint32_t k = 0; k + 2 < batch.indexCount + 0u; k += 3) {
            const platform::UiVertex& a = list.vertices[list.indices[batch.firstIndex + k]];
            const platform::UiVertex& b = list.vertices[list.indices[batch.firstIndex + k + 1]];
            const platform::UiVertex& c = list.vertices[list.indices[batch.firstIndex + k + 2]];
            // Twice the triangle's area, signed by its winding. Close to zero it is skipped, as
            // the weights below divide by it.
            const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            if (std::fabs(area) < 1e-6f) continue;
            // The bounding box is cut to the image, so shapes that reach outside are clipped and
            // no pixel index leaves the buffer.
            const int xmin = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
            const int xmax =
                std::min(width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
            const int ymin = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
            const int ymax =
                std::min(height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
            for (int y = ymin; y <= ymax; ++y) {
                for (int x = xmin; x <= xmax; ++x) {
                    // Coverage is tested at the pixel's centre.
                    const float sx = static_cast<float>(x) + 0.5f,
                                sy = static_cast<float>(y) + 0.5f;
                    // Weights of the three corners, which sum to 1. Dividing by the signed area
                    // makes them positive inside for either winding. For corners (0,0), (4,0),
                    // (0,4) and the point (0.5,0.5), the area is 16 and the weights are 0.75,
                    // 0.125 and 0.125.
                    float wa = ((b.x - sx) * (c.y - sy) - (c.x - sx) * (b.y - sy)) / area;
                    float wb = ((c.x - sx) * (a.y - sy) - (a.x - sx) * (c.y - sy)) / area;
                    float wc = 1 - wa - wb;
                    // A weight of zero still counts as inside, so centres exactly on an edge are
                    // painted.
                    if (wa < 0 || wb < 0 || wc < 0) continue;
                    float tex[4];
                    sample(batch.texture, wa * a.u + wb * b.u + wc * c.u,
                           wa * a.v + wb * b.v + wc * c.v, tex);
                    const float cr = wa * a.color.r + wb * b.color.r + wc * c.color.r;
                    const float cg = wa * a.color.g + wb * b.color.g + wc * c.color.g;
                    const float cb = wa * a.color.b + wb * b.color.b + wc * c.color.b;
                    const float ca = wa * a.color.a + wb * b.color.a + wc * c.color.a;
                    // The texture's alpha carries the soft edges of glyphs and circles, and the
                    // vertex alpha the translucency of bars.
                    const float alpha = std::clamp(tex[3] * ca, 0.0f, 1.0f);
                    // Rows from the top.
                    float* d = &px[(static_cast<std::size_t>(height - 1 - y) * width + x) * 3];
                    // The colour is not premultiplied, so it is scaled by alpha here: 0.15 at
                    // alpha 0.35 over white gives 0.65 + 0.0525 = 0.7025.
                    d[0] = d[0] * (1 - alpha) + tex[0] * cr * alpha;
                    d[1] = d[1] * (1 - alpha) + tex[1] * cg * alpha;
                    d[2] = d[2] * (1 - alpha) + tex[2] * cb * alpha;
                }
            }
        }
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0, j = 0; i < px.size(); i += 3, j += 4) {
        for (int c = 0; c < 3; ++c) {
            // Clamped before the conversion, since a value outside 0 to 1 would not fit the byte.
            // Rounding is to the nearest, so 0.5 becomes 128.
            rgba[j + c] =
                static_cast<std::uint8_t>(std::lround(std::clamp(px[i + c], 0.0f, 1.0f) * 255));
        }
        rgba[j + 3] = 255;
    }
    return rgba;
}

bool WriteReportChart(const Report& report, const platform::Font& font,
                      const std::filesystem::path& file, std::string& error) {
    constexpr int kWidth = 1400, kHeight = 1160;
    platform::UiDrawList list;
    // Must stay alive until PaintDrawList returns, as the list's batches point at its textures.
    Painter painter(list, font);
    Draw(painter, report, kWidth, kHeight);
    std::vector<std::uint8_t> rgba = PaintDrawList(list, kWidth, kHeight, {1, 1, 1, 1});
    return platform::WritePng(file, kWidth, kHeight, rgba, error);
}
