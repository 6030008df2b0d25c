#pragma once

// The program's entry: builds the application object and runs its event loop.
namespace TavikAppApp {

int run(int argc, char* argv[]);

} // namespace TavikAppApp
