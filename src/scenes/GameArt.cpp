/*
 * Loads the baked font, then looks up each screen picture by name in the atlas and keeps a cut-out
 * texture for it in GameArt. Every lookup yields a valid texture, since a name that is not found
 * gets a transparent pixel instead. The pointers handed out refer to GameArt's own deque.
 */
#include "scenes/GameArt.hpp"

#include <string>

#include "scenes/ArtAtlas.hpp"

void MakeGameArt(GameArt& art, const std::filesystem::path& contentDirectory, const ArtAtlas& atlas,
                 platform::Log& log) {
    art.font.LoadBaked(contentDirectory / GameArt::kFontMetrics,
                       contentDirectory / GameArt::kFontPicture, log);
    // The names the painters gave the pictures (tools/make_atlas keeps them as region names).
    auto keep = [&](std::string name) -> const platform::Texture* {
        const ArtAtlas::Region* region = atlas.Find(name);
        if (region) {
            art.textures.push_back(atlas.Cut(*region, std::move(name)));
        } else {
            // An atlas that never loaded stays quiet here, rather than adding one error per
            // picture.
            if (atlas.loaded) log.Error("content: the art atlas has no picture \"", name, "\"");
            platform::Texture blank;
            blank.name = std::move(name);
            blank.width = blank.height = 1;
            blank.rgba.assign(4, 0);
            art.textures.push_back(std::move(blank));
        }
        return &art.textures.back();
    };
    // Names must match the atlas exactly; with kRadius 48 this one is "roundedRect:128x128r48".
    const std::string radius = std::to_string(GameArt::kRadius);
    art.rounded = keep("roundedRect:128x128r" + radius);
    art.circle = keep("circle:256");
    art.ring = keep("ring:256t22");
    art.glow = keep("glow:128");
    art.sunburst = keep("sunburst:256n16");
    art.solid = keep("solid");
    for (int i = 0; i < static_cast<int>(platform::IconKind::Count); ++i) {
        art.icons[i] = keep(
            "icon:" + std::string(platform::ToString(static_cast<platform::IconKind>(i))) + ":96");
    }
}
