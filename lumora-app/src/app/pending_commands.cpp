// FIXME: replaced by the download, shell, cache, folder and About commands.

#include "lumora/app/app/pending_commands.hpp"

namespace lumora::app {

void start_download(Lumora&, Item) {}
void copy_image_to_clipboard(Lumora&, Item) {}
void open_downloaded_item(Lumora&, Item) {}
void reveal_downloaded_item(Lumora&, Item) {}
void share_downloaded_item(Lumora&, Item, float, float) {}
void clear_cache(Lumora&) {}
void pick_download_folder(Lumora&) {}
void open_about_window(Application&) {}

}  // namespace lumora::app
