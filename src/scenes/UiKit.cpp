/*
 * Builds screen pieces in code: Node and Stretched create a child object and place its rectangle,
 * while Picture, Panel and Label add a drawable component to an object the caller already has.
 * Panel goes through Picture and then switches the image to sliced drawing. The functions return
 * references, so a caller can go on adjusting the result.
 */
#include "scenes/UiKit.hpp"

#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Shapes.hpp"

namespace uikit {

using platform::GameObject;

GameObject& Node(GameObject& parent, std::string name, platform::Vector2 anchor,
                 platform::Vector2 position, platform::Vector2 size) {
    GameObject& o = parent.CreateChild(std::move(name));
    auto& rt = platform::RectTransform::Require(o);
    rt.SetAnchor(anchor);
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return o;
}

GameObject& Stretched(GameObject& parent, std::string name) {
    GameObject& o = parent.CreateChild(std::move(name));
    platform::RectTransform::Require(o).Stretch();
    return o;
}

platform::Image& Picture(GameObject& o, const platform::Texture* sprite, platform::Color color,
                         bool hits) {
    auto& image = o.AddComponent<platform::Image>();
    image.sprite = sprite;
    image.color = color;
    image.raycastTarget = hits;
    return image;
}

platform::Image& Panel(GameObject& o, const GameArt& kit, platform::Color color, bool hits) {
    auto& image = Picture(o, kit.rounded, color, hits);
    // Slicing stretches only the middle, so the rounded corners keep their shape at different
    // panel sizes.
    image.type = platform::Image::Sliced;
    image.border = platform::RoundedRectBorder(GameArt::kRadius);
    return image;
}

platform::Text& Label(GameObject& o, const GameArt& kit, std::string_view text, float size,
                      platform::Color color, float outline) {
    auto& label = o.AddComponent<platform::Text>();
    // The label keeps a pointer into kit, so the GameArt has to outlive it.
    label.font = &kit.font;
    label.fontSize = size;
    label.color = color;
    label.outlineColor = Hex(0x000000, 0.35f);
    label.outlineWidth = outline;
    label.wrap = false;
    label.bestFit = true;
    label.SetText(text);
    return label;
}

}  // namespace uikit
