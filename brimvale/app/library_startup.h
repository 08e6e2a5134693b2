// Start-up of the data library inside the IDE.
#pragma once

namespace brimvale {

// Runs the library's start-up once and makes a fatal library message end the
// current script run (as a Go panic) instead of the whole IDE, so unsaved work is never lost.
void start_library();

}  // namespace brimvale
