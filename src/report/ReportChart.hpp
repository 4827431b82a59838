#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/UiDrawList.hpp"
#include "report/DifficultyReport.hpp"

namespace platform {
class Font;
}

// Paints a UI draw list into RGBA8 rows from the top, over `background`, as the renderer would
// (textured triangles times their vertex colour, blended by alpha), without a GPU.
std::vector<std::uint8_t> PaintDrawList(const platform::UiDrawList& list, int width, int height,
                                        platform::Color background);

// The report as a picture, written to a PNG file: for each level, the autopilot's pass rate and
// the share of seeds a player with human reactions can pass as lines, and the autopilot's
// deaths by cause as stacked bars, drawn with the engine's UI shapes and text. False, with the
// reason, when the file cannot be written.
bool WriteReportChart(const Report& report, const platform::Font& font,
                      const std::filesystem::path& file, std::string& error);
