#pragma once

// The application on Qt Widgets: what the program runs on.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lumora/api/result.hpp"
#include "lumora/app/shell/application.hpp"
#include "uikit/assets.hpp"

namespace lumora::app {

// Registers fonts with Qt's font database (the bytes are read in place, so they must be static
// data); returns the family each font was registered under. Needs a QGuiApplication.
Result<std::vector<std::string>> add_application_fonts(
    std::span<const std::span<const std::byte>> fonts);

// The application on Qt Widgets, on the process's QApplication when there is one already, else
// on one of its own. argc and argv must outlive it; Qt takes its own options out of them. The
// asset source must outlive it too.
std::unique_ptr<Application> make_qt_application(int& argc, char** argv,
                                                 const uikit::AssetSource& assets);

}  // namespace lumora::app
