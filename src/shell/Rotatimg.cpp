/*
 * Turns the object three degrees per update, so its speed follows the frame rate.
 */
#include "shell/Rotatimg.hpp"

void Rotatimg::Update() {
    transform().Rotate({0, 0, kDegreesPerFrame});
}
