#pragma once

// FIXME: the commands the menus and actions reach that come with the download, shell,
// cache, folder and About work; until then they do nothing.

#include "lumora/api/client/records.hpp"
#include "lumora/app/app/application.hpp"
#include "lumora/app/app/lumora.hpp"

namespace lumora::app {

void clear_cache(Lumora& view);
void pick_download_folder(Lumora& view);
void open_about_window(Application& app);

}  // namespace lumora::app
