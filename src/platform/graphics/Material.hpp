#pragma once

#include <string>

#include "platform/math/Math.hpp"

namespace platform {

struct Texture;

// Surface settings shared by every renderer that uses it: changing the colour of a shared
// material recolours all of them.
class Material {
  public:
    Material(std::string name, Color color) : name_(std::move(name)), color_(color) {}

    const std::string& name() const { return name_; }
    Color color() const { return color_; }
    void SetColor(Color color) { color_ = color; }

    // Emission added on top of the lit colour (coins shine); black by default.
    Color emission() const { return emission_; }
    void SetEmission(Color emission) { emission_ = emission; }

    // A picture wrapped around the mesh's centre (longitude across, latitude down, the seam at
    // +z), multiplied with the colour; null for a plain colour. Not owned.
    const Texture* texture() const { return texture_; }
    void SetTexture(const Texture* texture) { texture_ = texture; }

  private:
    std::string name_;
    Color color_;
    Color emission_{0, 0, 0, 1};
    const Texture* texture_ = nullptr;
};

}  // namespace platform
