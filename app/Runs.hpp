#pragma once

#include <chrono>

#include "Options.hpp"
#include "platform/core/Engine.hpp"
#include "scenes/GameContent.hpp"

namespace platform {
class DeferredAudioDevice;
}

// Checks the content folder (or the part of it `files` names) against its manifest, as every
// run does before it reads the content; says why on standard error. False: the program must not
// start, or (`running`: a part checked after a window's first frame) not go on.
bool CheckContent(const Options& options, ContentFiles files = ContentFiles::All,
                  bool running = false);

// The ways the program runs an engine. Each returns the process's exit status.
int RunHeadless(platform::Engine& engine, const Options& options);
// A window drawn with OpenGL ES; non-zero when no window or context can be had.
// `launch` is when the program started, for the first frames' times. The sounds wait for the
// first frame: their files are checked and read then, and `sound` opened.
int RunDesktop(platform::Engine& engine, const Options& options, const GameContent& content,
               std::chrono::steady_clock::time_point launch, platform::DeferredAudioDevice& sound);
// The difficulty report over the levels and seeds the options name; it needs no engine of its
// own (it runs one per level and seed).
int RunReport(const Options& options);
