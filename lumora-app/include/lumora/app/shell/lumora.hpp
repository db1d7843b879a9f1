#pragma once

// The root view of the main window and the program's one application entity: it owns, on the
// UI thread, every piece of application state, grouped by what it is. Renders read it (a
// `const Lumora&`); only `update` changes it, one message at a time, and the frame's
// bookkeeping runs in `prepare_frame` before each render. Jobs never hold it: they get copies
// and hand their outcome back as a message.
//
// Views include this header, so it reaches no network or runtime header: the services and the
// running jobs sit behind the two opaque holders at the end.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/app/shell/drag_payload.hpp"
#include "lumora/app/shell/grid_geometry.hpp"
#include "lumora/app/shell/msg.hpp"
#include "lumora/app/shell/send.hpp"
#include "lumora/app/shell/toast.hpp"
#include "lumora/core/palette/palette.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/state/app_state.hpp"
#include "uikit/entity.hpp"
#include "uikit/focus.hpp"
#include "uikit/geometry.hpp"
#include "uikit/scroll.hpp"
#include "uikit/text_input.hpp"

namespace lumora::app {

struct CollectionDialog {
  CollectionDialogKind kind = CollectionDialogKind::NewCollection;
  std::uint64_t collection_id = 0;
  bool operator==(const CollectionDialog&) const = default;
};

// The swatches of the opened photo: the colours belong to `owner` (or are being fetched for
// it). Closing the item view keeps them, so reopening the same photo fetches nothing.
struct OpenedItemPalette {
  std::vector<PaletteColor> colors{};  // at most five, most common first
  std::optional<std::uint64_t> owner{};
  bool operator==(const OpenedItemPalette&) const = default;
};

// The data the views draw: the state machine's state, the settings and the toasts.
struct CoreState {
  AppState state{};
  Settings settings{};
  std::vector<Toast> toasts{};  // oldest first
  std::uint64_t next_toast_id = 0;
  // Counted by `update`: what a frame works out from the state once (the grid's card plan) holds
  // until the next message.
  std::uint64_t messages_applied = 0;
  OpenedItemPalette opened_item_palette{};
  bool token_loading = false;  // the start waits for the keyring: only the spinner shows
};

// Menus, the dialog and the photo of the last context menu. Which of them a message closes is
// decided in one place (close_popups in commands/popups.hpp).
struct Popups {
  std::optional<Item> context_menu_item{};
  uikit::Point share_anchor{};  // where the last item context menu opened
  std::optional<CollectionDialog> collection_dialog{};
  bool color_menu_open = false;
  bool collections_menu_open = false;  // the item view's
  bool bulk_collections_menu_open = false;
  bool recent_menu_open = false;
  bool search_focused = false;
};

// What one frame leaves for the next: the decoded images held for the band and the item view,
// the paging check's count, the list generation the grid's scroll last followed, the cards'
// drag payloads and where the cards fall. Written by prepare_frame only.
struct FrameBookkeeping {
  std::set<std::string> band_image_urls{};            // decoded images the UI cache holds for us
  std::vector<std::string> opened_item_image_urls{};  // the item view's at its last frame
  std::vector<std::string> opened_item_own_urls{};    // of those, the ones it added to the band
  std::size_t last_seen_item_count = 0;               // the grid's paging check
  std::uint64_t seen_list_generation = 0;             // as the grid's scroll last followed it
  // The grid cards' drag payloads, one per photo of the list they were made for, shared by
  // every frame of its card.
  std::unordered_map<std::uint64_t, std::shared_ptr<DragPayload>> drag_payloads{};
  std::uint64_t drag_payloads_generation = 0;
  std::shared_ptr<const CardPlan> card_plan{};  // of the list as the last frame drew it
};

// The files of a drag out of the window for these photos, in their order; none when no photo
// has one. Asked on the UI thread while the drag runs; it may wait a bounded time for files on
// their way.
using DragOutFiles = std::function<std::optional<std::vector<std::filesystem::path>>(
    const std::vector<std::uint64_t>& item_ids)>;

// The four text inputs, the scroll and focus handles the views draw with, and the roads back.
struct Controls {
  uikit::TextInput email_input{"Email"};
  uikit::TextInput password_input{"Password", uikit::InputMode::Masked};
  uikit::TextInput search_input{"Search"};
  uikit::TextInput collection_name_input{"Collection Name"};
  uikit::ScrollHandle grid_scroll_handle{};
  uikit::ScrollHandle sidebar_scroll_handle{};
  uikit::ScrollHandle dialog_scroll_handle{};  // a question too long for the window
  uikit::FocusHandle focus_handle{};           // the root element's
  Send send{};
  DragOutFiles drag_out_files{};
};

// Defined in the shell's sources only: the service clients, the token store, the paths, the
// window and platform, the executor; and the jobs that are still running.
struct Services;
struct RunningJobs;

struct Lumora {
  CoreState core{};
  Popups popups{};
  FrameBookkeeping frame{};
  Controls controls{};
  std::shared_ptr<Services> services{};
  std::shared_ptr<RunningJobs> jobs{};
};

using RootView = uikit::Entity<Lumora>;
using RootHandle = uikit::WeakHandle<Lumora>;

}  // namespace lumora::app
