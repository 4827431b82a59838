#include "scenes/GameArt.hpp"

void MakeGameArt(GameArt& art, const std::filesystem::path& contentDirectory, platform::Log& log) {
    art.font.Load(contentDirectory / "fonts" / "GameFont.ttf", log);
    auto keep = [&art](platform::Texture t) -> const platform::Texture* {
        art.textures.push_back(std::move(t));
        return &art.textures.back();
    };
    art.rounded = keep(platform::MakeRoundedRect(128, 128, GameArt::kRadius));
    art.circle = keep(platform::MakeCircle(256));
    art.ring = keep(platform::MakeRing(256, 22));
    art.glow = keep(platform::MakeGlow(128));
    art.sunburst = keep(platform::MakeSunburst(256, 16));
    art.solid = keep(platform::MakeSolid());
    for (int i = 0; i < static_cast<int>(platform::IconKind::Count); ++i) {
        art.icons[i] = keep(platform::MakeIcon(static_cast<platform::IconKind>(i), 96));
    }
}
