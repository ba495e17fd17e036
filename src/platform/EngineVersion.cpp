#include <SDL.h>

#include <LinearMath/btScalar.h>
#include <fmt/format.h>

#include "platform/Time.h"

// The platform layer is this project's engine: its version is that of the libraries under it that can be
// asked without opening a device (window, GL context or sound device), as linked at run time.
std::string Application::engineVersion() {
    SDL_version sdl;
    SDL_GetVersion(&sdl);
    const int bullet = btGetVersion();
    return fmt::format("SDL {}.{}.{}, Bullet {}.{:02}", sdl.major, sdl.minor, sdl.patch, bullet / 100, bullet % 100);
}
