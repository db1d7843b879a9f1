// The update check's offer: the prompt, the download into the download folder, the file
// shown in the file manager.

#include "lumora/app/commands/updates.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cstdio>
#include <utility>

#include "commands/common.hpp"
#include "commands/handlers.hpp"
#include "lumora/api/text/text.hpp"
#include "lumora/app/shell/texts.hpp"

namespace lumora::app {
namespace {

// The prefix is compared as given, so a capital letter in it would never match the lowered text.
bool starts_with_no_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, which a plain char may hold;
    // hence the cast.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// Expects the authority alone, without path or user info. The comparison is exact and
// case-sensitive after the port is cut: "localhost:8080" passes, "localhost.example" and
// "LOCALHOST" do not.
bool is_loopback_host(std::string_view authority) {
  // The host ends at the port; an IPv6 literal is bracketed.
  std::string_view host = authority;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return false;
    host = host.substr(0, close + 1);
  } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

}  // namespace

// Accepts https to any host without an '@' in the address, and plain http only to this machine.
// Spaces and control characters refuse the address before its scheme is looked at.
bool is_update_download_allowed(std::string_view url) {
  for (const char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  }
  std::string_view rest;
  if (starts_with_no_case(url, "https://")) {
    rest = url.substr(8);
    return !rest.empty() && rest.find('@') == std::string_view::npos;
  }
  if (!starts_with_no_case(url, "http://")) return false;
  rest = url.substr(7);
  const std::size_t end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, end);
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
  if (extension.empty() || extension.size() > 16) return "LumoraUpdate";
  for (const char c : extension) {
    // Letters and digits only, so nothing from the address can add a separator or another special
    // character to the file name.
    if (!std::isalnum(static_cast<unsigned char>(c))) return "LumoraUpdate";
  }
  return "LumoraUpdate." + std::string(extension);
}

// A check without an offer ends silently, with neither toast nor prompt.
ShellEffects apply(Lumora&, msg::UpdateChecked m) {
  if (!m.offer) return {};
  return just(step::PromptForUpdate{std::move(*m.offer)});
}

// "Downloading update", then the installer into the download folder through a ".part" file.
// A refused address toasts the download error and is printed (the address is the service's,
// it is not).
ShellEffects apply(Lumora& view, msg::UpdateAccepted m) {
  // The check comes before any effect is built, so a refused address starts no download and shows
  // no progress toast.
  if (!is_update_download_allowed(m.offer.url)) {
    std::fprintf(stderr, "update: refused a download address that is not https\n");
    return just_toast(std::string(update_download_failed));
  }
  ShellEffects fx;
  fx.toast("Downloading update");
  // The target is worked out before the next line moves the url away; swapping the two would name
  // the file from a moved-from string.
  std::filesystem::path target = download_folder(view) / update_file_name(m.offer.url);
  fx.add(step::DownloadUpdate{.url = std::move(m.offer.url), .target = std::move(target)});
  return fx;
}

ShellEffects apply(Lumora&, msg::UpdateDownloaded m) {
  // No path means the download failed; the toast is then the only effect.
  if (!m.path) return just_toast(std::string(update_download_failed));
  ShellEffects fx;
  // The toast shows just the file name, while the step below gets the full path.
  fx.toast(fmt::format("Update saved: {}", m.path->filename().string()));
  fx.add(step::OpenPath{.kind = ShellOpenKind::Reveal, .path = *m.path});
  return fx;
}

// Doubles every single quote so the text can stand inside a single-quoted PowerShell string:
// "it's" becomes "it''s". The surrounding quotes are left to the caller.
std::string escape_powershell_single_quoted(std::string_view text) {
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
    // Other characters are copied byte by byte. In UTF-8 a continuation byte never equals the
    // first byte of a listed quote, so no match can start in the middle of a character.
    if (!doubled) escaped.push_back(text[i++]);
  }
  return escaped;
}

// Only builds the command and runs nothing. Start-Process with the RunAs verb is what asks Windows
// for elevation, and the path must be escaped before it goes between the quotes of the format
// string.
CommandLine elevated_installer_command(const std::filesystem::path& installer) {
  const std::string path = escape_powershell_single_quoted(text::decode_lossy(installer.string()));
  return CommandLine{.program = "powershell",
                     .arguments = {"-NoProfile", "-Command",
                                   fmt::format("Start-Process -FilePath '{}' -Verb RunAs", path)}};
}

}  // namespace lumora::app
