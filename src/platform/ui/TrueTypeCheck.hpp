#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Checks, before the TrueType reader sees a font, every offset and length that reader will
// follow when it bakes `codepoints`: the table directory, the fixed fields of head, hhea, maxp
// and hmtx, the character map it picks, loca, the glyph outlines those characters reach
// (composites included, without cycles) and the kerning table. The reader itself checks none
// of them, so a font that passes here cannot make it read outside `ttf`. CFF outlines, whose
// reader assumes a 512 MB table, are refused. False with the first problem found.
bool CheckTrueTypeFont(std::span<const std::uint8_t> ttf, std::span<const int> codepoints,
                       std::string& error);

}  // namespace platform
