/*
 * Turns a DownloadError into text for display, text for debugging, or an underlying cause. Apart
 * from to_error, which wraps the display text, each function visits the variant with one lambda
 * per alternative. None of those lambdas is generic, so a new alternative fails to compile until
 * it is handled.
 */
#include "lumora/core/downloads/download_error.hpp"

#include <fmt/format.h>

#include "lumora/api/overloaded.hpp"

namespace lumora {

std::string format_download_error(const DownloadError& error) {
  return std::visit(Overloaded{
                        [](const download_error::Network& e) {
                          return fmt::format("network error: {}", e.error.message);
                        },
                        [](const download_error::Status& e) {
                          return fmt::format("server returned {}", e.status);
                        },
                        [](const download_error::Io& e) {
                          return fmt::format("file error: {}", e.error.message());
                        },
                    },
                    error);
}

std::string debug_download_error(const DownloadError& error) {
  return std::visit(
      Overloaded{
          [](const download_error::Network& e) {
            return fmt::format("Network({})", e.error.message);
          },
          [](const download_error::Status& e) { return fmt::format("Status({})", e.status); },
          [](const download_error::Io& e) { return fmt::format("Io({})", e.error.message()); },
      },
      error);
}

// Status carries only a number, with no inner error to pass on, so it gives nullopt. The lambdas
// spell out their return type because std::visit needs the same one from each, and Error and
// nullopt would be deduced differently.
std::optional<Error> download_error_cause(const DownloadError& error) {
  return std::visit(
      Overloaded{
          [](const download_error::Network& e) -> std::optional<Error> {
            return Error{e.error.message};
          },
          [](const download_error::Status&) -> std::optional<Error> { return std::nullopt; },
          [](const download_error::Io& e) -> std::optional<Error> {
            return Error{e.error.message()};
          },
      },
      error);
}

// Keeps only the text: a status of 404 becomes "server returned 404", and the kind of failure can
// no longer be tested.
Error to_error(const DownloadError& error) { return Error{format_download_error(error)}; }

}  // namespace lumora
