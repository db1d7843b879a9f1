#pragma once

// The root view of the main window and the program's one application entity: it owns, on the
// UI thread, every piece of application state. Renders read it; handlers, actions and job
// completions change it through the shell's operations and then notify it. Jobs never hold
// it: they get copies and hand their outcome back through `hand_back`.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumora/api/client/api_client.hpp"
#include "lumora/api/client/records.hpp"
#include "lumora/api/net/http.hpp"
#include "lumora/api/net/runtime.hpp"
#include "lumora/app/app/app_context.hpp"
#include "lumora/app/app/application.hpp"
#include "lumora/app/app/hand_back.hpp"
#include "lumora/app/app/toast.hpp"
#include "lumora/core/palette/palette.hpp"
#include "lumora/core/settings/environment.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/state/app_state.hpp"
#include "lumora/core/token/token_store.hpp"
#include "uikit/entity.hpp"
#include "uikit/executor.hpp"
#include "uikit/focus.hpp"
#include "uikit/geometry.hpp"
#include "uikit/platform.hpp"
#include "uikit/scroll.hpp"
#include "uikit/text_input.hpp"
#include "uikit/window.hpp"

namespace lumora::ui {
struct DragPayload;
}

namespace lumora::app {

enum class CollectionDialogKind { NewCollection, EditCollection, DeleteCollection };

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

struct Lumora {
  AppState state{};
  std::optional<Item> context_menu_item{};  // the photo of the last item context menu
  std::optional<CollectionDialog> collection_dialog{};
  Settings settings{};
  ApiClient api_client;         // cloned into every request job
  std::vector<Toast> toasts{};  // oldest first
  OpenedItemPalette opened_item_palette{};
  std::vector<std::string> opened_item_image_urls{};   // the item view's at its last render
  std::vector<std::string> opened_item_own_urls{};     // of those, the ones it added to the band
  std::vector<std::shared_ptr<void>> subscriptions{};  // inputs and window bounds; end with us
  std::optional<std::filesystem::path> settings_path{};
  std::optional<std::filesystem::path> ledger_path{};
  std::optional<std::filesystem::path> drag_out_dir{};
  uikit::FocusHandle focus_handle{};                                // the root element's
  std::map<std::uint64_t, std::filesystem::path> drag_out_files{};  // prepared, by item id
  std::map<std::uint64_t, net::JoinHandle<Result<std::filesystem::path>>> drag_out_tasks{};
  std::shared_future<void> drag_out_cleared{};  // ready once the start-up clean-up has ended
  // The grid cards' drag payloads, one per photo of the list they were made for, shared by
  // every render of its card.
  std::unordered_map<std::uint64_t, std::shared_ptr<ui::DragPayload>> drag_payloads{};
  std::uint64_t drag_payloads_generation = 0;
  net::HttpClient download_client;
  std::unique_ptr<TokenStore> token_store{};
  uikit::TextInput email_input{"Email"};
  uikit::TextInput password_input{"Password", uikit::InputMode::Masked};
  uikit::TextInput search_input{"Search"};
  uikit::TextInput collection_name_input{"Collection Name"};
  uikit::ScrollHandle grid_scroll_handle{};
  uikit::ScrollHandle sidebar_scroll_handle{};
  std::set<std::string> band_image_urls{};  // decoded images the UI cache holds for us
  std::uint64_t next_toast_id = 0;
  std::uint64_t seen_list_generation = 0;  // as last seen by run_effects
  uikit::Point share_anchor{};             // where the last item context menu opened
  std::size_t last_seen_item_count = 0;    // the grid's paging check
  bool search_focused = false;
  bool color_menu_open = false;
  bool collections_menu_open = false;
  bool bulk_collections_menu_open = false;
  bool recent_menu_open = false;
  bool window_save_pending = false;

  // How the view is reached from outside the current call: the window it is drawn in (null
  // when it is drawn nowhere), the application's window around it (null in tests that need
  // none), and the road back to the UI thread for jobs and timers.
  uikit::Window* window = nullptr;
  ShellWindow* shell_window = nullptr;
  uikit::Platform* platform = nullptr;  // browser, clipboard, prompts, pickers; null in bare tests
  HandBack<Lumora> hand_back{};
  std::shared_ptr<void> hand_back_closer{};  // closes the hand-back's relay when the view goes
};

using RootView = uikit::Entity<Lumora>;
using RootHandle = uikit::WeakHandle<Lumora>;

// Asks the window for a re-render; one coalesced frame however often it is called.
void notify(Lumora& view);

// The whole construction, in order: the inputs and the window-bounds subscriptions, the
// token, the first state, the ledger, the drag-out folder clean-up, the first effects, the
// release check. The window and the application must outlive the view. Every job of the view
// counts among the application's start-up jobs while it runs.
RootView new_root_view(AppContext context, ShellWindow& window, Application& app);

// build_app_context, then new_root_view.
RootView create_root_view(ShellWindow& window, Application& app, const Environment& environment);

}  // namespace lumora::app
