// Start-up constants of the desktop shell. Everything is compiled in: no configuration
// file, environment variable or option changes the port, the address, the title or the sizes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel::shell {

// The one source of the port, for both the loopback server and the window address.
inline constexpr std::uint16_t kLoopbackPort = 1430;
inline constexpr std::string_view kLoopbackHost = "localhost";

// "http://localhost:" followed by the port in decimal.
std::string window_address();

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kMainWindowTitle = "Quarvel";
inline constexpr double kMainWindowWidth = 1440.0;
inline constexpr double kMainWindowHeight = 900.0;
inline constexpr double kMainWindowMinWidth = 1024.0;
inline constexpr double kMainWindowMinHeight = 640.0;

// The generated context code needs a large stack; it runs on its own thread of this size.
inline constexpr std::size_t kContextThreadStackBytes = 8388608;

// Every fatal start-up or run failure ends the process with this status.
inline constexpr int kFatalExitStatus = 101;

// How long the process stays alive after the last window is gone, so that the web engine can commit
// localStorage (it batches writes for about 500 ms).
inline constexpr unsigned kStorageGraceMilliseconds = 1000;

// Core services the shell adds itself when the application is built, in this order.
inline constexpr std::array<std::string_view, 8> kCoreServiceOrder = {
    "path", "event", "window", "webview", "app", "resources", "image", "menu"};

}  // namespace quarvel::shell
