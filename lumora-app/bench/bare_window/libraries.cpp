/*
 * Puts Qt's image plugins, libcurl and libsecret to work inside the calling process, so that what
 * they load and keep counts in its resident memory. The steps run one after another on the calling
 * thread, each blocking until it is done. Their outcomes are dropped, so a failed transfer or
 * lookup does not stop the steps after it.
 */
#include "libraries.hpp"

#include <curl/curl.h>
#include <libsecret/secret.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cstdlib>

namespace lumora::bench {
namespace {

// A picture as the program reads one: bytes whose format is named, through the plugin.
void read_picture(const char* format) {
  QImage picture(96, 64, QImage::Format_RGB32);
  picture.fill(QColor(90, 140, 60));
  QByteArray bytes;
  QBuffer written(&bytes);
  written.open(QIODevice::WriteOnly);
  picture.save(&written, format);
  // A second buffer reads from the start of the bytes; the first stands at their end after
  // writing.
  QBuffer read(&bytes);
  read.open(QIODevice::ReadOnly);
  QImageReader reader(&read, format);
  (void)reader.read();
}

// Through Qt's SVG image plugin, as the program draws its icons.
void draw_icon() {
  QByteArray svg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                 R"(<rect x="2" y="2" width="12" height="12" fill="#007aff"/></svg>)");
  QBuffer bytes(&svg);
  QImageReader reader(&bytes, "svg");
  const QImage icon = reader.read();
  QImage target(16, 16, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::transparent);
  // The temporary painter ends with this statement, before the image it paints on is destroyed.
  QPainter(&target).drawImage(0, 0, icon);
}

// Returning the full byte count tells libcurl that all was taken; any smaller count would abort
// the transfer. Without this callback the body would go to stdout, where the window prints its
// figures.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// Kept for the process's life, as the program keeps its transfer engine and connections.
void start_transfers() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURLM* multi = curl_multi_init();
  CURL* easy = curl_easy_init();
  const char* service = std::getenv("LUMORA_SERVICE_URL");
  if (multi == nullptr || easy == nullptr || service == nullptr || *service == '\0') return;
  curl_easy_setopt(easy, CURLOPT_URL, service);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 5000L);
  curl_multi_add_handle(multi, easy);
  // Starts at 1 so that the loop is entered; curl_multi_perform then sets it to the number of
  // unfinished transfers.
  int running = 1;
  while (running > 0 && curl_multi_perform(multi, &running) == CURLM_OK) {
    if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  curl_multi_remove_handle(multi, easy);
}

void look_up_a_secret() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "com.lumoraapp.lumora.BareWindow";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // The null name ends the attribute list.
    s.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  GError* error = nullptr;
  gchar* found =
      secret_password_lookup_sync(&schema, nullptr, &error, "service", "bare-window", nullptr);
  if (error != nullptr) g_error_free(error);
  if (found != nullptr) secret_password_free(found);
}

}  // namespace

void start_libraries() {
  read_picture("JPEG");
  read_picture("PNG");
  draw_icon();
  start_transfers();
  look_up_a_secret();
}

}  // namespace lumora::bench
