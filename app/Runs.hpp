#pragma once

#include "Options.hpp"
#include "platform/Engine.hpp"

// The ways the program runs an engine. Each returns the process's exit status.
int RunHeadless(platform::Engine& engine, const Options& options);
