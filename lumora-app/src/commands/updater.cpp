/*
 * Takes an update offer from prompt to saved file: the prompt's first button starts the download,
 * the address is checked, and the file goes into the download folder under a name built from the
 * address's extension. The outcome comes back through hand_back and ends in a toast, with the
 * saved file revealed on success. Separately, it builds the PowerShell command that starts an
 * installer elevated.
 */
#include "lumora/app/app/updater.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cstdio>
#include <utility>

#include "lumora/api/text/text.hpp"
#include "lumora/app/app/file_commands.hpp"
#include "lumora/app/app/root_operations.hpp"
#include "lumora/app/app/toasts.hpp"
#include "lumora/app/app/update_check.hpp"
#include "lumora/core/downloads/download.hpp"
#include "lumora/core/settings/history.hpp"

namespace lumora::app {
namespace {

bool starts_with_no_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool is_loopback_host(std::string_view authority) {
  // The host ends at the port; an IPv6 literal is bracketed.
  std::string_view host = authority;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    // After the bracket only a port may follow: "[::1]:8080" leaves ":8080" and passes, "[::1]x"
    // is refused.
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return false;
    host = host.substr(0, close + 1);
  } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

}  // namespace

bool is_update_download_allowed(std::string_view url) {
  for (const char c : url) {
    // The cast keeps bytes above 0x7f from comparing as negative where char is signed, so they are
    // not taken for control characters.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  }
  std::string_view rest;
  if (starts_with_no_case(url, "https://")) {
    rest = url.substr(8);
    // Here an '@' anywhere refuses the address, even in the path or query; the http branch looks
    // only at the authority.
    return !rest.empty() && rest.find('@') == std::string_view::npos;
  }
  if (!starts_with_no_case(url, "http://")) return false;
  rest = url.substr(7);
  const std::size_t end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, end);
  // This must come before the host check, which cuts at the first colon: "localhost:80@other"
  // would be read as "localhost" although the host is "other".
  if (authority.find('@') != std::string_view::npos) return false;
  return is_loopback_host(authority);
}

std::string update_file_name(std::string_view url) {
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  if (const std::size_t scheme = path.find("://"); scheme != std::string_view::npos)
    path = path.substr(scheme + 3);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "LumoraUpdate";  // no path at all
  const std::string_view segment = path.substr(slash + 1);
  const std::size_t dot = segment.rfind('.');
  if (dot == std::string_view::npos) return "LumoraUpdate";
  const std::string_view extension = segment.substr(dot + 1);
  // An empty extension ("setup.") or one over 16 characters falls back to the bare name.
  if (extension.empty() || extension.size() > 16) return "LumoraUpdate";
  for (const char c : extension) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return "LumoraUpdate";
  }
  return "LumoraUpdate." + std::string(extension);
}

void offer_update(Lumora& view, UpdateOffer offer) { prompt_for_update(view, std::move(offer)); }

void prompt_for_update(Lumora& view, UpdateOffer offer) {
  if (view.platform == nullptr) return;
  uikit::Prompt prompt{
      .level = uikit::PromptLevel::Info,
      .message = std::string(update_prompt_message),
      .detail = offer.notes,
      .buttons = {std::string(update_download_button), std::string(update_skip_button)}};
  // The notes were copied into the prompt above, so the offer itself can move into the callback,
  // which keeps it until the answer.
  view.platform->prompt(
      view.window, std::move(prompt),
      [root = view.hand_back.view(), offer = std::move(offer)](std::optional<std::size_t> answer) {
        // An empty optional never equals a value, so no answer ends here just as the skip button
        // (index 1) does.
        if (answer != std::size_t{0}) return;
        root.update([&](Lumora& later) { download_update(later, offer); });
      });
}

void download_update(Lumora& view, const UpdateOffer& offer) {
  if (!is_update_download_allowed(offer.url)) {
    // The address is the service's; it is not printed.
    std::fprintf(stderr, "update: refused a download address that is not https\n");
    show_toast(view, std::string(update_download_failed));
    return;
  }
  show_toast(view, "Downloading update");
  std::filesystem::path target =
      effective_download_folder(view.settings) / update_file_name(offer.url);
  view.hand_back.spawn(download_to_file(view.download_client, offer.url, std::move(target)),
                       finish_update_download);
}

void finish_update_download(Lumora& view,
                            Result<Result<std::filesystem::path, DownloadError>> outcome) {
  // Either layer can fail, the outer Result or the download's own inside it; both must hold a
  // value before the double dereference below.
  if (!outcome.has_value() || !outcome->has_value()) {
    show_toast(view, std::string(update_download_failed));
    return;
  }
  const std::filesystem::path& saved = **outcome;
  show_toast(view, fmt::format("Update saved: {}", saved.filename().string()));
  open_path(view, ShellOpenKind::Reveal, saved);
}

std::string escape_powershell_single_quoted(std::string_view text) {
  // PowerShell also accepts these typographic marks as single quotes, so each has to be doubled
  // like the plain one. They take several bytes in UTF-8, hence the prefix match and the step by
  // quote.size().
  static constexpr std::string_view quotes[] = {"'", "\u2018", "\u2019", "\u201a", "\u201b"};
  std::string escaped;
  escaped.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool doubled = false;
    for (const std::string_view quote : quotes) {
      if (text.substr(i).starts_with(quote)) {
        escaped.append(quote).append(quote);
        i += quote.size();
        doubled = true;
        break;
      }
    }
    if (!doubled) escaped.push_back(text[i++]);
  }
  return escaped;
}

CommandLine elevated_installer_command(const std::filesystem::path& installer) {
  // The path ends up between single quotes, where PowerShell expands nothing and only a quote can
  // end the string: "it's.exe" becomes 'it''s.exe'.
  const std::string path = escape_powershell_single_quoted(text::decode_lossy(installer.string()));
  return CommandLine{.program = "powershell",
                     .arguments = {"-NoProfile", "-Command",
                                   fmt::format("Start-Process -FilePath '{}' -Verb RunAs", path)}};
}

}  // namespace lumora::app
