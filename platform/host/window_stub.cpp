// A build without SDL2 has no window: every run is headless.
#include "window.h"

namespace vpc {

std::unique_ptr<Host> make_window_host(Machine&, const Settings&, std::string* why) {
    *why = "no window support in this build";
    return nullptr;
}

}  // namespace vpc
