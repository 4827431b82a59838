#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.hpp"

// How a character's ball is painted; the scene builders draw each one once per run.
enum class LookPattern {
    Plain,      // one colour, glossy
    Stripes,    // bands around the ball
    Football,   // dark patches on a light ball
    PoolBall,   // a coloured ball with a white disc and a number
    BeachBall,  // coloured segments from pole to pole
    Tennis,     // felt with a curving seam
    Fruit,      // dimpled skin, a stalk and a leaf
    Face,       // eyes, cheeks and a smile
    Panda,      // a face with dark eye patches and round ears
    Planet,     // cloud bands and a ring
    Disco,      // mirror tiles
};

// The pattern's name as the roster writes it; false for an unknown name.
bool ParseLookPattern(std::string_view name, LookPattern& out);
// How many colours the pattern reads from the roster.
int ColorsOf(LookPattern pattern);

struct CharacterLook {
    LookPattern pattern = LookPattern::Plain;
    std::vector<platform::Color> colors;  // at least ColorsOf(pattern)
    std::int32_t number = 0;              // the pool ball's number
};

// One character as authored: name (also the key of its bought flag), price, free flag, look.
struct CharacterEntry {
    std::string name;
    std::int32_t price = 0;
    bool free = false;
    CharacterLook look;
};

struct CharacterRoster {
    std::vector<CharacterEntry> characters;
};

// Parses the roster's JSON text; on failure says which character and field are at fault.
std::optional<CharacterRoster> ParseCharacterRoster(std::string_view json, std::string& error);
// Reads and parses a file; the error names the file.
std::optional<CharacterRoster> LoadCharacterRoster(const std::filesystem::path& file,
                                                   std::string& error);
