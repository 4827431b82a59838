#pragma once

#include <chrono>

#include "Options.hpp"
#include "platform/core/Engine.hpp"

struct GameContent;

// Checks the content folder against its manifest, as every run does before it reads the
// content; says why on standard error. False: the program must not start.
bool CheckContent(const Options& options);

// The ways the program runs an engine. Each returns the process's exit status.
int RunHeadless(platform::Engine& engine, const Options& options);
// A window drawn with OpenGL ES; non-zero when no window or context can be had.
// `launch` is when the program started, for the first frames' times.
int RunDesktop(platform::Engine& engine, const Options& options, const GameContent& content,
               std::chrono::steady_clock::time_point launch);
// The difficulty report over the levels and seeds the options name; it needs no engine of its
// own (it runs one per level and seed).
int RunReport(const Options& options);
