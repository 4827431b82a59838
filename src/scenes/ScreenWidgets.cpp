/*
 * Builds the rectangles, images, labels and buttons that screens are assembled from. Each helper
 * creates a child object or adds a component to one it is given, and returns a reference for the
 * caller to adjust further. Placement comes first: an object gets its portrait rectangle, then
 * optionally a landscape one, then its graphics. The button builders combine these steps and leave
 * the click handlers to the caller. Nothing is kept here between calls.
 */
#include "scenes/ScreenWidgets.hpp"

#include <algorithm>

#include "platform/ui/RectTransform.hpp"

using platform::GameObject;
using platform::Vector2;

namespace screens {

GameObject& Node(GameObject& parent, std::string_view name, Vector2 anchor, Vector2 position,
                 Vector2 size) {
    GameObject& o = parent.CreateChild(name);
    auto& rt = platform::RectTransform::Require(o);
    rt.SetAnchor(anchor);
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return o;
}

GameObject& Stretched(GameObject& parent, std::string_view name) {
    GameObject& o = parent.CreateChild(name);
    platform::RectTransform::Require(o).Stretch();
    return o;
}

GameObject& Backdrop(GameObject& parent, std::string_view name) {
    GameObject& o = Stretched(parent, name);
    platform::RectTransform::Require(o).toScreenEdges = true;
    return o;
}

void InLandscape(GameObject& o, Vector2 anchor, Vector2 position, Vector2 size, float scale) {
    platform::RectTransform::Require(o).SetLandscape(anchor, position, size, scale);
}

// Reads the portrait size at the moment of the call, so the object must already have its final
// size; changing sizeDelta later does not update the landscape size.
void InLandscape(GameObject& o, Vector2 anchor, Vector2 position, float scale) {
    auto& rt = platform::RectTransform::Require(o);
    rt.SetLandscape(anchor, position, rt.sizeDelta, scale);
}

platform::Image& Picture(GameObject& o, const platform::Texture* sprite, platform::Color color,
                         bool hits) {
    auto& image = o.AddComponent<platform::Image>();
    image.sprite = sprite;
    image.color = color;
    image.raycastTarget = hits;
    return image;
}

platform::Image& Panel(GameObject& o, const GameArt& art, platform::Color color, bool hits) {
    auto& image = Picture(o, art.rounded, color, hits);
    image.type = platform::Image::Sliced;
    image.border = platform::RoundedRectBorder(GameArt::kRadius);
    return image;
}

platform::Text& Label(GameObject& o, const GameArt& art, std::string_view text, float size,
                      platform::Color color, float outline) {
    auto& label = o.AddComponent<platform::Text>();
    // Only the font's address is stored, so the art has to outlive the label.
    label.font = &art.font;
    label.fontSize = size;
    label.color = color;
    label.outlineColor = Hex(0x000000, 0.35f);
    label.outlineWidth = outline;
    label.wrap = false;
    label.bestFit = true;
    label.SetText(text);
    return label;
}

platform::Text& CoinCounter(GameObject& parent, const GameArt& art, std::string_view name) {
    GameObject& coins = Node(parent, name, {1, 1}, {-200, -130}, {340, 110});
    Panel(coins, art, Hex(0x000000, 0.22f), false);
    GameObject& icon = Node(coins, "Icon", {0, 0.5f}, {60, 0}, {86, 86});
    Picture(icon, art.Icon(platform::IconKind::Coin), kGold);
    // In the 340-wide pill the number is centred at 170 + 45 = 215 and spans 110 to 320, which
    // clears the icon's 17 to 103.
    GameObject& number = Node(coins, "Text", {0.5f, 0.5f}, {45, 0}, {210, 100});
    platform::Text& label = Label(number, art, "0", 64);
    label.alignment.horizontal = platform::HorizontalAlign::Right;
    return label;
}

platform::Button& RoundButton(GameObject& parent, const GameArt& art, std::string_view name,
                              Vector2 anchor, Vector2 position, float size, platform::Color color,
                              platform::IconKind icon, WhenDisabled disabledLook) {
    GameObject& o = Node(parent, name, anchor, position, {size, size});
    GameObject& shadow = Node(o, "Shadow", {0.5f, 0.5f}, {0, -10}, {size, size});
    Picture(shadow, art.circle, Hex(0x000000, 0.18f));
    // The coloured disc alone takes hits; the shadow, grey cover and icon keep Picture's default
    // and let them through.
    Picture(o, art.circle, color, true);
    platform::Graphic* grey = nullptr;
    if (disabledLook == WhenDisabled::GreyedOut) {
        // A flat grey face over the colour, seen only while disabled: a tinted colour reads as
        // dirty rather than off.
        GameObject& cover = Node(o, "Disabled", {0.5f, 0.5f}, {0, 0}, {size, size});
        grey = &Picture(cover, art.circle, Hex(0xA7ADBE));
    }
    // Created after the grey cover so that the icon stays visible on top of it.
    GameObject& glyph = Node(o, "Icon", {0.5f, 0.5f}, {0, 0}, {size * 0.55f, size * 0.55f});
    Picture(glyph, art.Icon(icon), kWhite);
    auto& button = o.AddComponent<platform::Button>();
    button.pressedScale = 0.93f;
    // The button tints the cover instead of the disc: alpha 0 hides it while enabled, and full
    // white shows its own grey once disabled.
    if (grey) {
        button.targetGraphic = grey;
        button.normalColor = button.pressedColor = {1, 1, 1, 0};
        button.disabledColor = {1, 1, 1, 1};
    }
    return button;
}

platform::Button& PillButton(GameObject& parent, const GameArt& art, std::string_view name,
                             Vector2 anchor, Vector2 position, Vector2 size, platform::Color color,
                             std::string_view text, Vector2 touch, float raise) {
    // With size 300×96, touch 300×150 and raise 23 at y -772, the root is 300×150 centred at -749,
    // and the face, shifted by -23, lands back on -772.
    const bool padded = touch.x > size.x || touch.y > size.y;
    const Vector2 area{std::max(size.x, touch.x), std::max(size.y, touch.y)};
    // Without padding the root is the pill itself, with no inner face to shift back, so a raise
    // would move the visible button.
    if (!padded) raise = 0;
    GameObject& o = Node(parent, name, anchor, position + Vector2{0, raise}, padded ? area : size);
    GameObject& face = padded ? Node(o, "Face", {0.5f, 0.5f}, {0, -raise}, size) : o;
    auto& panel = Panel(face, art, color);
    GameObject& label = Stretched(face, "Label");
    Label(label, art, text, size.y * 0.45f);
    auto& button = o.AddComponent<platform::Button>();
    button.pressedScale = 0.95f;
    // A padded root carries no image of its own, so the face's panel is named as the graphic to
    // tint.
    if (padded) button.targetGraphic = &panel;
    return button;
}

}  // namespace screens
