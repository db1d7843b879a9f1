/*
 * Coroutine jobs for photo downloads, image decoding, metadata writes and folder clean-up. Work
 * that would block (reading and decoding a file, removing folders, waiting on a future) goes into
 * a closure for net::run_blocking, and the coroutine awaits its end. Parameters are taken by
 * value, so they stay in the coroutine's frame after the caller has returned. Two of the jobs are
 * tied together: clear_drag_out_folder sets the promise behind the future that drag_out_file waits
 * on before it downloads.
 */
#include "shell/jobs.hpp"

#include <sys/stat.h>

#include <fstream>
#include <system_error>
#include <vector>

#include "lumora/app/imaging/decode.hpp"
#include "lumora/core/downloads/metadata.hpp"
#include "lumora/core/downloads/photo_downloads.hpp"
#include "lumora/core/effects/run_effect.hpp"

namespace lumora::app::jobs {
namespace {

namespace fs = std::filesystem;

// The whole file is read before it is decoded; a photo file is never near this.
constexpr std::uintmax_t max_image_file_bytes = std::uintmax_t{512} << 20;

// The file as it is on disk, within the bound.
Result<std::vector<std::byte>> read_whole_file(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return fail(Error{error.message()});
  // The bound is 536,870,912 bytes: a file of exactly that size passes, one byte more is refused
  // before the buffer is allocated.
  if (size > max_image_file_bytes) return fail(Error{"image too large"});
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(Error{"could not open the file"});
  std::vector<std::byte> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The file can shrink between file_size and this read; a short count fails here, or the buffer's
  // zero-filled tail would be decoded as image data. An empty file passes (0 equals 0) and is left
  // to the decoder to judge.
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

}  // namespace

net::Task<EffectResult> api_request(ApiClient client, std::optional<std::string> token,
                                    Effect effect) {
  EffectResult result = co_await run_effect(std::move(client), std::move(token), std::move(effect));
  co_return result;
}

net::Task<Result<fs::path, DownloadError>> photo_file(net::HttpClient client, Item item,
                                                      fs::path folder,
                                                      std::shared_ptr<DownloadStop> stop) {
  Result<fs::path, DownloadError> path = co_await download_if_missing(
      std::move(client), std::move(item), std::move(folder), std::move(stop));
  co_return path;
}

net::Task<Result<std::pair<fs::path, uikit::ClipboardImage>>> photo_image(
    net::HttpClient client, Item item, fs::path folder, std::shared_ptr<DownloadStop> stop) {
  Result<fs::path, DownloadError> path = co_await download_if_missing(
      std::move(client), std::move(item), std::move(folder), std::move(stop));
  if (!path) co_return fail(to_error(path.error()));
  // The path is copied, not moved, because the result still hands it back once decoding has ended.
  auto decode = [file = *path] { return decode_file(file); };
  Result<uikit::ClipboardImage> image = co_await net::run_blocking(std::move(decode));
  if (!image) co_return fail(image.error());
  co_return std::pair{std::move(*path), std::move(*image)};
}

net::Task<void> write_metadata(std::optional<std::filesystem::path> sweep,
                               std::chrono::system_clock::time_point run_started,
                               std::function<net::Task<void>(Entry, std::string)> write,
                               Entry entry, std::string site_url) {
  // The sweep is awaited before `write` is called, so it never runs alongside this job's own
  // write. Without a folder the write starts at once.
  if (sweep) {
    auto remove = [folder = std::move(*sweep), run_started] {  // named: see net::spawn_task
      remove_stale_metadata_temporaries(folder, run_started);
    };
    co_await net::run_blocking(std::move(remove));
  }
  // `write` stays in this frame until the awaited task ends, so a coroutine lambda held in it
  // keeps its captures while it runs.
  co_await write(std::move(entry), std::move(site_url));
}

net::Task<Result<void>> reset_image_cache(http::CacheFolder folder) {
  auto reset = [folder = std::move(folder)]() -> Result<void> {
    std::error_code error;
    fs::remove_all(*folder, error);
    // A folder that was never there counts as removed. Any other failure returns before the create
    // step, so a folder still holding old files is not reported as reset.
    if (error && error != std::errc::no_such_file_or_directory)
      return fail(Error{"removing " + folder->string() + ": " + error.message()});
    fs::create_directories(*folder, error);
    if (error) return fail(Error{"creating " + folder->string() + ": " + error.message()});
    return {};
  };
  Result<void> outcome = co_await net::run_blocking(std::move(reset));
  co_return outcome;
}

net::Task<void> clear_drag_out_folder(fs::path folder,
                                      std::shared_ptr<std::promise<void>> cleared) {
  auto remove = [folder = std::move(folder), cleared = std::move(cleared)] {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    // Reached when the removal failed too, since its error goes into `ignored`; the drag-out jobs
    // would otherwise go on waiting. A promise can be set only once, so each clean-up needs its
    // own.
    cleared->set_value();
  };
  co_await net::run_blocking(std::move(remove));
}

// Downloads of one target in this process run one after the other, so a job that ran over its
// wait and a later one for the same photo never write through the same partial file.
net::Task<Result<fs::path>> drag_out_file(std::shared_future<void> cleared, net::HttpClient client,
                                          Item item, fs::path folder) {
  // The folder is removed at start-up; a file written before that ends would be lost.
  if (cleared.valid()) {
    // An invalid future means there is no clean-up to wait for, and waiting on one is undefined.
    // The closure holds its own copy of the shared future, so several drag-outs can wait for the
    // same clean-up.
    auto wait = [cleared] { cleared.wait(); };
    co_await net::run_blocking(std::move(wait));
  }
  Result<fs::path, DownloadError> path =
      co_await download_if_missing(std::move(client), std::move(item), std::move(folder));
  if (!path) co_return fail(to_error(path.error()));
  co_return std::move(*path);
}

}  // namespace lumora::app::jobs
