#pragma once

namespace kelo {

// Runs the whole program: builds every long-lived object in order, runs the
// event loop and tears everything down again. Returns the event loop's exit
// code.
int qMain(int argc, char* argv[]);

}  // namespace kelo
