// FIXME: replaced by the download, shell, cache, folder and About commands.

#include "lumora/app/app/pending_commands.hpp"

namespace lumora::app {

void clear_cache(Lumora&) {}
void pick_download_folder(Lumora&) {}
void open_about_window(Application&) {}

}  // namespace lumora::app
