/*
 * Takes a colour palette from an encoded picture: the bytes are decoded, scaled to a small
 * thumbnail, and the palette is extracted from the thumbnail's pixels. The coroutine first obtains
 * those bytes, from the cache folder when one is given and has them, otherwise by a request, and
 * then runs the decoding as a blocking job. A failed transfer, decode or job comes back as an
 * error in the result.
 */
#include "lumora/app/imaging/preview_palette.hpp"

#include <exception>
#include <utility>

#include "lumora/api/net/runtime.hpp"
#include "lumora/app/imaging/decode.hpp"
#include "lumora/app/imaging/resize.hpp"

namespace lumora::app::imaging {

Result<Palette> palette_from_image_bytes(std::span<const std::byte> bytes) {
  Result<RgbaImage> decoded = decode_rgba(bytes);
  if (!decoded) return fail(decoded.error());
  // The box bounds the pixels the extraction has to look at, however large the picture is.
  const RgbaImage small = thumbnail(*decoded, palette_box, palette_box);
  return extract_palette(small.pixels, palette_size);
}

net::Task<Result<Palette>> fetch_preview_task(std::string preview_url,
                                              net::HttpClient download_client,
                                              http::CacheFolder image_cache_folder) {
  std::optional<std::string> bytes;
  if (image_cache_folder) {
    std::filesystem::path folder = *image_cache_folder;
    std::string url = preview_url;
    bytes = co_await http::read_cached_bytes(std::move(folder), std::move(url));
  }
  // Reached without a cache folder or when it yields nothing; the fetched body is not stored there
  // by this task.
  if (!bytes) {
    net::Request request{.method = net::Method::Get, .url = preview_url, .headers = {}, .body = {}};
    Result<net::Response, net::TransferError> response =
        co_await download_client.fetch(std::move(request));
    if (!response) co_return fail(Error{response.error().message});
    bytes = std::move(response->body);
  }
  // An exception in the job becomes the job's error here, so the task needs no handler.
  auto job = [owned = std::move(*bytes)]() -> Result<Palette> {
    try {
      return palette_from_image_bytes(std::as_bytes(std::span(owned.data(), owned.size())));
    } catch (const std::exception& error) {
      return fail(Error{std::string("palette job failed: ") + error.what()});
    }
  };
  Result<Palette> palette = co_await net::run_blocking(std::move(job));
  co_return palette;
}


}  // namespace lumora::app::imaging
