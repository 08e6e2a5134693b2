// Library start-up: error buffer and consumer, default configuration, standard
// calculation functions, welcome line; runs once per process.
#pragma once

namespace moxela {

// Runs start-up once; later calls return at once. Every entry point that
// needs the library started calls it, and the program calls it at start.
void EnsureStarted();

}  // namespace moxela
