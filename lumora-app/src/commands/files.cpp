#include "lumora/app/app/file_commands.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "lumora/app/app/download_commands.hpp"
#include "lumora/app/app/toasts.hpp"
#include "lumora/app/imaging/decode.hpp"
#include "lumora/app/platform/shell.hpp"
#include "lumora/core/downloads/photo_downloads.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/settings/history.hpp"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;

using PathOutcome = Result<Result<fs::path, DownloadError>>;
using ImageOutcome = Result<Result<std::pair<fs::path, uikit::ClipboardImage>>>;

// The whole file is read before it is decoded; a photo file is never near this.
constexpr std::uintmax_t max_image_file_bytes = std::uintmax_t{512} << 20;

bool is_present_regular_file(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void print_line(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

// What the four commands share: the toast when the file must be fetched, then the job.
struct CommandStart {
  fs::path folder;
  net::HttpClient client;
};

CommandStart begin_command(Lumora& view, const Item& item) {
  fs::path folder = effective_download_folder(view.settings);
  if (!is_present_regular_file(folder / download_file_name(item))) {
    show_toast(view, std::string(download_started_text));
  }
  return CommandStart{.folder = std::move(folder), .client = view.download_client};
}

// The file as it is on disk, within the bound.
Result<std::vector<std::byte>> read_whole_file(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return fail(Error{error.message()});
  if (size > max_image_file_bytes) return fail(Error{"image too large"});
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(Error{"could not open the file"});
  std::vector<std::byte> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    return fail(Error{"could not read the file"});
  }
  return bytes;
}

Result<uikit::ClipboardImage> decode_file(const fs::path& path) {
  Result<std::vector<std::byte>> bytes = read_whole_file(path);
  if (!bytes) return fail(bytes.error());
  Result<imaging::RgbaImage> image = imaging::decode_rgba(*bytes);
  if (!image) return fail(image.error());
  return uikit::ClipboardImage{.width = static_cast<int>(image->width),
                               .height = static_cast<int>(image->height),
                               .rgba = std::move(image->pixels)};
}

bool download_failed(const PathOutcome& outcome) {
  return !outcome.has_value() || !outcome->has_value();
}

void finish_copy_image(Lumora& view, Item item, ImageOutcome outcome) {
  if (!outcome.has_value() || !outcome->has_value()) {
    show_toast(view, std::string(download_error_text));
    return;
  }
  auto& [path, image] = **outcome;
  record_download(view, std::move(item), path);
  Result<void> written = view.platform != nullptr ? view.platform->write_clipboard_image(image)
                                                  : Result<void>(fail(Error{"no clipboard"}));
  if (written) {
    show_toast(view, std::string(image_copied_text));
    return;
  }
  print_line(fmt::format("clipboard: {}", written.error().message));
  show_toast(view, std::string(download_error_text));
}

// Open and reveal end alike: the file recorded, then the shell action on it.
void finish_with_shell(Lumora& view, Item item, PathOutcome outcome, ShellOpenKind kind) {
  if (download_failed(outcome)) {
    show_toast(view, std::string(download_error_text));
    return;
  }
  const fs::path path = **outcome;
  record_download(view, std::move(item), path);
  open_path(view, kind, path);
}

void finish_share(Lumora& view, Item item, PathOutcome outcome) {
  if (download_failed(outcome)) {
    show_toast(view, std::string(download_error_text));
    return;
  }
  record_download(view, std::move(item), std::move(**outcome));
  print_line("share: no share sheet on this platform");
  show_toast(view, std::string(sharing_unavailable_text));
}

void start_shell_command(Lumora& view, Item item, ShellOpenKind kind) {
  CommandStart start = begin_command(view, item);
  Item copy = item;
  view.hand_back.spawn(
      ensure_downloaded_task(std::move(start.client), std::move(copy), std::move(start.folder)),
      [item = std::move(item), kind](Lumora& target, PathOutcome outcome) mutable {
        finish_with_shell(target, std::move(item), std::move(outcome), kind);
      });
}

}  // namespace

std::string_view shell_open_kind_name(ShellOpenKind kind) {
  switch (kind) {
    case ShellOpenKind::File:
      return "File";
    case ShellOpenKind::Reveal:
      return "Reveal";
    case ShellOpenKind::Folder:
      return "Folder";
    case ShellOpenKind::Share:
      return "Share";
  }
  return "File";
}

fs::path downloaded_item_path(const Lumora& view, const Item& item) {
  return effective_download_folder(view.settings) / download_file_name(item);
}

net::Task<Result<fs::path, DownloadError>> ensure_downloaded_task(net::HttpClient client, Item item,
                                                                  fs::path folder) {
  Result<fs::path, DownloadError> path =
      co_await download_if_missing(std::move(client), std::move(item), std::move(folder));
  co_return path;
}

net::Task<Result<std::pair<fs::path, uikit::ClipboardImage>>> load_clipboard_image_task(
    net::HttpClient client, Item item, fs::path folder) {
  Result<fs::path, DownloadError> path =
      co_await download_if_missing(std::move(client), std::move(item), std::move(folder));
  if (!path) co_return fail(to_error(path.error()));
  auto decode = [file = *path] { return decode_file(file); };
  Result<uikit::ClipboardImage> image = co_await net::run_blocking(std::move(decode));
  if (!image) co_return fail(image.error());
  co_return std::pair{std::move(*path), std::move(*image)};
}

void copy_image_to_clipboard(Lumora& view, Item item) {
  CommandStart start = begin_command(view, item);
  Item copy = item;
  view.hand_back.spawn(
      load_clipboard_image_task(std::move(start.client), std::move(copy), std::move(start.folder)),
      [item = std::move(item)](Lumora& target, ImageOutcome outcome) mutable {
        finish_copy_image(target, std::move(item), std::move(outcome));
      });
}

void open_downloaded_item(Lumora& view, Item item) {
  start_shell_command(view, std::move(item), ShellOpenKind::File);
}

void reveal_downloaded_item(Lumora& view, Item item) {
  start_shell_command(view, std::move(item), ShellOpenKind::Reveal);
}

void share_downloaded_item(Lumora& view, Item item, uikit::Point anchor) {
  // No share sheet to place at the anchor on this platform.
  (void)anchor;
  CommandStart start = begin_command(view, item);
  Item copy = item;
  view.hand_back.spawn(
      ensure_downloaded_task(std::move(start.client), std::move(copy), std::move(start.folder)),
      [item = std::move(item)](Lumora& target, PathOutcome outcome) mutable {
        finish_share(target, std::move(item), std::move(outcome));
      });
}

void open_path(Lumora& view, ShellOpenKind kind, const fs::path& path) {
  Result<void> done;
  switch (kind) {
    case ShellOpenKind::File:
      done = platform::open_with_shell(path);
      break;
    case ShellOpenKind::Reveal:
      done = platform::reveal_in_explorer(path);
      break;
    case ShellOpenKind::Folder: {
      std::error_code error;
      fs::create_directories(path, error);
      done = error ? Result<void>(fail(Error{error.message()})) : platform::open_with_shell(path);
      break;
    }
    case ShellOpenKind::Share:
      return;
  }
  if (done) return;
  print_line(
      fmt::format("{} {}: {}", shell_open_kind_name(kind), path.string(), done.error().message));
  show_toast(view, std::string(could_not_open_text));
}

}  // namespace lumora::app
