// A photo's file and the clipboard: copying it as an image, opening and revealing it, sharing
// it, the context menus on it, copying credits and colours, and the links of the views. Each
// command on a file makes sure the file is there first (downloading it only when it is
// missing), records it in the ledger again, then acts on it.

#include <sys/stat.h>

#include <fmt/format.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/common.hpp"
#include "commands/handlers.hpp"
#include "lumora/app/commands/links.hpp"
#include "lumora/app/imaging/color_text.hpp"
#include "lumora/app/shell/texts.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/state/library.hpp"
#include "lumora/core/state/operations.hpp"
#include "lumora/core/state/selection.hpp"
#include "uikit/platform.hpp"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_present_regular_file(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The toast when the file must be fetched first.
void announce_fetch(const Lumora& view, ShellEffects& fx, const Item& item) {
  if (!is_present_regular_file(download_folder(view) / download_file_name(item))) {
    fx.toast(std::string(download_started_text));
  }
}

ShellEffects fetch_file(const Lumora& view, Item item, FileUse use) {
  ShellEffects fx;
  announce_fetch(view, fx, item);
  fx.add(step::FetchPhotoFile{.item = std::move(item), .use = use, .folder = download_folder(view)});
  return fx;
}

ShellEffects copy_image(const Lumora& view, Item item) {
  ShellEffects fx;
  announce_fetch(view, fx, item);
  fx.add(step::LoadPhotoImage{.item = std::move(item), .folder = download_folder(view)});
  return fx;
}

ShellEffects open_web_link(std::string_view url) {
  if (!is_web_link(url)) return {};
  return just(step::OpenUrl{std::string(url)});
}

ShellEffects copy_credits(const Lumora& view, const std::vector<Item>& items) {
  if (items.empty()) return {};
  std::string text;
  for (const Item& item : items) {
    if (!text.empty()) text += '\n';
    text += format_credit_line(item_credit(view.core.state, item));
  }
  ShellEffects fx = just(step::WriteClipboardText{std::move(text)});
  fx.toast(fmt::format("Copied {} credits to clipboard", items.size()));
  return fx;
}

ShellEffects show_item_menu(Lumora& view, Item photo, uikit::Point at, uikit::MenuStyle style) {
  const bool favorite = is_favorite(view.core.state, photo.id);
  view.popups.context_menu_item = std::move(photo);
  view.popups.share_anchor = at;
  return just(step::ShowMenu{.menu = favorite ? MenuKind::FavoriteItem : MenuKind::Item,
                             .at = at,
                             .style = std::move(style)});
}

}  // namespace

bool is_web_link(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  for (const char c : url.substr(0, colon)) scheme += ascii_lower(c);
  return (scheme == "http" || scheme == "https") && uikit::is_openable_url(url);
}

ShellEffects apply(Lumora& view, msg::CopyPhoto m) { return copy_image(view, std::move(m.item)); }

// Nothing once the quit has stopped the download: it recorded what got into place.
ShellEffects apply(Lumora& view, msg::PhotoImageLoaded m) {
  if (!download_outcome_applies(view, m.download)) return {};
  if (!m.path) return just_toast(std::string(download_error_text));
  ShellEffects fx;
  record_download(view, fx, std::move(m.item), std::move(*m.path));
  fx.add(step::SaveLedger{});
  fx.add(step::WriteClipboardImage{std::move(m.image)});
  return fx;
}

ShellEffects apply(Lumora&, msg::ClipboardImageWritten m) {
  return just_toast(std::string(m.written ? image_copied_text : download_error_text));
}

// Open and reveal end alike: the file recorded, then the shell action on it. Share has no
// share sheet on this platform. Nothing once the quit has stopped the download.
ShellEffects apply(Lumora& view, msg::PhotoFileReady m) {
  if (!download_outcome_applies(view, m.download)) return {};
  if (!m.path) return just_toast(std::string(download_error_text));
  ShellEffects fx;
  const fs::path path = *m.path;
  record_download(view, fx, std::move(m.item), path);
  fx.add(step::SaveLedger{});
  switch (m.use) {
    case FileUse::Open:
      fx.add(step::OpenPath{.kind = ShellOpenKind::File, .path = path});
      break;
    case FileUse::Reveal:
      fx.add(step::OpenPath{.kind = ShellOpenKind::Reveal, .path = path});
      break;
    case FileUse::Share:
      std::fputs("share: no share sheet on this platform\n", stderr);
      fx.toast(std::string(sharing_unavailable_text));
      break;
  }
  return fx;
}

ShellEffects apply(Lumora&, msg::PathOpened m) {
  if (m.opened) return {};
  return just_toast(std::string(could_not_open_text));
}

ShellEffects apply(Lumora& view, msg::OpenDownloadFolder) {
  return just(step::OpenPath{.kind = ShellOpenKind::Folder, .path = download_folder(view)});
}

ShellEffects apply(Lumora& view, msg::ShowCardMenu m) {
  const Item* item = listed_item(view.core.state, m.item_id);
  if (!item) return {};
  return show_item_menu(view, *item, m.at, std::move(m.style));
}

ShellEffects apply(Lumora& view, msg::ShowPhotoMenu m) {
  return show_item_menu(view, std::move(m.item), m.at, std::move(m.style));
}

ShellEffects apply(Lumora&, msg::ShowAppMenu m) {
  return just(step::ShowMenu{.menu = MenuKind::App, .at = m.at, .style = std::move(m.style)});
}

// Every context command works on a copy: the menu's photo stays for the next command.
ShellEffects apply(Lumora& view, msg::RunContextCommand m) {
  if (!view.popups.context_menu_item) return {};
  Item item = *view.popups.context_menu_item;
  switch (m.command) {
    case ContextCommand::Download:
      return start_download(view, std::move(item));
    case ContextCommand::ToggleFavorite: {
      // Asked again: the state may have changed since the menu showed its text.
      AppState& state = view.core.state;
      const bool favorite = is_favorite(state, item.id);
      return operate(view,
                     favorite ? remove_favorite(state, item.id) : add_favorite(state, item.id));
    }
    case ContextCommand::CopyImage:
      return copy_image(view, std::move(item));
    case ContextCommand::CopyCredit:
      return apply(view, msg::CopyCredit{std::move(item)});
    case ContextCommand::Open:
      return fetch_file(view, std::move(item), FileUse::Open);
    case ContextCommand::Reveal:
      return fetch_file(view, std::move(item), FileUse::Reveal);
    case ContextCommand::Share:
      // No share sheet to place at the anchor on this platform.
      return fetch_file(view, std::move(item), FileUse::Share);
    case ContextCommand::OpenFullUrl:
      return open_web_link(item.full_url);
    case ContextCommand::OpenPreviewUrl:
      return open_web_link(item.preview_url);
  }
  return {};
}

ShellEffects apply(Lumora&, msg::OpenWebLink m) { return open_web_link(m.url); }

// The licence page on the service's site; nothing for an id below 1.
ShellEffects apply(Lumora& view, msg::OpenLicensePage m) {
  if (m.license_id < 1) return {};
  return open_web_link(service_page(view, fmt::format("/licenses/{}", m.license_id)));
}

ShellEffects apply(Lumora& view, msg::CopyCredit m) {
  ShellEffects fx =
      just(step::WriteClipboardText{format_credit_line(item_credit(view.core.state, m.item))});
  fx.toast("Credit copied to clipboard");
  return fx;
}

// One line a photo, in the given order; nothing for an empty list.
ShellEffects apply(Lumora& view, msg::CopyCredits m) {
  switch (m.of) {
    case CreditsOf::Selection:
      return copy_credits(view, selected_items(view.core.state));
    case CreditsOf::List:
      return copy_credits(view, view.core.state.items);
  }
  return {};
}

ShellEffects apply(Lumora&, msg::CopyColor m) {
  std::string text = imaging::color_hex_text(m.color);
  ShellEffects fx = just(step::WriteClipboardText{text});
  fx.toast(fmt::format("{} copied to clipboard", text));
  return fx;
}

}  // namespace lumora::app
