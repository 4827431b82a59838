#pragma once

#include "Options.hpp"
#include "platform/Engine.hpp"

// The ways the program runs an engine. Each returns the process's exit status.
int RunHeadless(platform::Engine& engine, const Options& options);
// A window drawn with OpenGL ES; non-zero when no window or context can be had.
int RunDesktop(platform::Engine& engine, const Options& options);
