#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "uikit/animation.hpp"
#include "uikit/assets.hpp"
#include "uikit/http.hpp"
#include "uikit/image.hpp"
#include "uikit/test_support.hpp"
#include "uikit/test_window.hpp"

namespace uikit {
namespace {

std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((v >> shift) & 0xff));
}

void put_chunk(std::string& out, const std::string& type_and_data) {
  put32(out, static_cast<std::uint32_t>(type_and_data.size() - 4));
  out += type_and_data;
  put32(out, crc32(type_and_data));
}

// A PNG that declares a size in its header and holds two bytes of pixel data.
std::string png_header_only(std::uint32_t width, std::uint32_t height) {
  std::string header = "IHDR";
  put32(header, width);
  put32(header, height);
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
  std::string out = "\x89PNG\r\n\x1a\n";
  put_chunk(out, header);
  put_chunk(out, std::string("IDAT\x78\x9c", 6));
  put_chunk(out, "IEND");
  return out;
}

std::span<const std::byte> bytes_of(const std::string& s) {
  return std::as_bytes(std::span(s.data(), s.size()));
}

TEST(ImageSource, UriOrAsset) {
  struct Row {
    const char* text;
    ImageSource::Kind kind;
  };
  const Row rows[] = {{"https://img.example/1.jpg", ImageSource::Kind::Uri},
                      {"http://img.example/1.jpg", ImageSource::Kind::Uri},
                      {"data:image/png;base64,AAAA", ImageSource::Kind::Uri},
                      {"images/background.jpg", ImageSource::Kind::Asset},
                      {"icon.png", ImageSource::Kind::Asset},
                      {":broken", ImageSource::Kind::Asset}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(image_source(row.text).kind, row.kind);
  }
}

TEST(DecodeImage, RefusesBeforeAllocatingWhatTheHeaderDeclares) {
  ensure_test_application();
  const std::string huge = png_header_only(100000, 100000);
  const auto decoded = decode_image(bytes_of(huge), DecodeLimits{});
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().message, "image too large");

  const auto garbage = decode_image(bytes_of(std::string("not an image at all")), DecodeLimits{});
  ASSERT_FALSE(garbage.has_value());
  EXPECT_EQ(garbage.error().message, "undecodable image");

  const std::string photo = png(400, 200);
  const auto scaled = decode_image(bytes_of(photo), DecodeLimits{.max_size = QSize(100, 100)});
  ASSERT_TRUE(scaled.has_value());
  EXPECT_EQ(scaled->size(), QSize(100, 50)) << "scaled down into the bound, aspect kept";
}

// The format read from the leading bytes is the one the picture is in, and the picture decodes
// as it did when Qt guessed it; a format not told by them is still decoded by Qt's guess.
TEST(DecodeImage, TellsTheFormatFromTheLeadingBytes) {
  ensure_test_application();
  const auto encoded = [](const char* format) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes.toStdString();
  };
  // An 8 x 6 GIF of one colour: Qt writes none.
  const std::string gif(
      "\x47\x49\x46\x38\x39\x61\x08\x00\x06\x00\x80\x00\x00\x00\x00\xff\xff\xff\xff\x2c"
      "\x00\x00\x00\x00\x08\x00\x06\x00\x00\x02\x06\x84\x8f\xa9\xcb\x7d\x05\x00\x3b",
      39);
  struct Row {
    const char* name;
    std::string bytes;
    const char* format;  // "" when the leading bytes tell none of ours
  };
  const Row rows[] = {{"jpeg", encoded("jpeg"), "jpeg"}, {"png", encoded("png"), "png"},
                      {"gif", gif, "gif"},                {"webp", encoded("webp"), "webp"},
                      {"bmp", encoded("bmp"), "bmp"},     {"tiff", encoded("tiff"), ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(image_format_of(bytes_of(row.bytes)), QByteArray(row.format));
    const auto decoded = decode_image(bytes_of(row.bytes), DecodeLimits{});
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
    EXPECT_EQ(decoded->size(), QSize(8, 6));
  }
  for (const std::string& none : {std::string(), std::string("\xff\xd8"), std::string("RIFF0000WAVE"),
                                  std::string("not an image at all")}) {
    EXPECT_TRUE(image_format_of(bytes_of(none)).isEmpty()) << none;
  }
}

// Image plugins this process has loaded, by file name.
std::vector<std::string> loaded_image_plugins() {
  std::vector<std::string> plugins;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const auto at = line.find("/imageformats/");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + std::string_view("/imageformats/").size());
    if (std::find(plugins.begin(), plugins.end(), name) == plugins.end()) plugins.push_back(name);
  }
  return plugins;
}

// Decodes a PNG (built into Qt) and a GIF (a plugin of its own) told by their leading bytes;
// exits 0 when both decoded and no image plugin but the GIF one was loaded, naming any other.
[[noreturn]] void decode_announced_formats_and_exit() {
  ensure_test_application();
  const std::string png(  // 8 x 6, blue
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x08"
      "\x00\x00\x00\x06\x08\x02\x00\x00\x00\x71\x67\x48\xac\x00\x00\x00\x10\x49\x44\x41"
      "\x54\x78\xda\x63\x60\x60\xf8\x8f\x03\x0d\xa0\x04\x00\xd3\x79\x2f\xd1\x01\xfd\x80"
      "\x41\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      73);
  const std::string gif(  // 8 x 6, one colour
      "\x47\x49\x46\x38\x39\x61\x08\x00\x06\x00\x80\x00\x00\x00\x00\xff\xff\xff\xff\x2c"
      "\x00\x00\x00\x00\x08\x00\x06\x00\x00\x02\x06\x84\x8f\xa9\xcb\x7d\x05\x00\x3b",
      39);
  bool decoded = decode_image(bytes_of(png), DecodeLimits{}).has_value();
  const std::vector<std::string> after_png = loaded_image_plugins();
  decoded = decode_image(bytes_of(gif), DecodeLimits{}).has_value() && decoded;
  std::vector<std::string> after_gif = loaded_image_plugins();
  std::erase(after_gif, "libqgif.so");
  if (!decoded) std::fputs("a picture did not decode\n", stderr);
  for (const auto& name : after_png) std::fprintf(stderr, "loaded for the PNG: %s\n", name.c_str());
  for (const auto& name : after_gif) std::fprintf(stderr, "loaded for the GIF: %s\n", name.c_str());
  std::exit(decoded && after_png.empty() && after_gif.empty() ? 0 : 1);
}

// Told by the leading bytes, a picture is read by its format's handler alone; left to ask, Qt
// loads every image plugin and the libraries beneath them. In a process of its own, so that no
// earlier test has loaded any.
TEST(DecodeImage, AnAnnouncedFormatLoadsNoOtherImagePlugin) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(decode_announced_formats_and_exit(), ::testing::ExitedWithCode(0), "");
}

struct Fixture {
  Fixture() { ensure_test_application(); }
  FakeHttp http;
  MemoryAssets assets;
  ManualExecutor ui;
  ImageCache cache{&http, &assets, ui, inline_runner()};
};

const std::string url = "https://img.example/photo.jpg";

TEST(ImageCache, LoadingThenLoadedThenRemoved) {
  Fixture f;
  const ImageSource source = image_source(url);
  EXPECT_EQ(f.cache.find(source), nullptr);
  EXPECT_EQ(f.cache.request(source).state, LoadState::Loading);
  f.cache.request(source);
  ASSERT_EQ(f.http.sent.size(), 1u) << "one fetch per source";
  EXPECT_EQ(f.http.sent[0], (HttpRequest{.method = "GET", .url = url}));

  f.http.answer(url, 200, png(8, 4));
  EXPECT_EQ(f.cache.find(source)->state, LoadState::Loading) << "results arrive on the UI thread";
  f.ui.run_pending();
  const ImageEntry* entry = f.cache.find(source);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->state, LoadState::Loaded);
  EXPECT_EQ(entry->image->bitmap().size(), QSize(8, 4));

  f.cache.remove(source);
  EXPECT_EQ(f.cache.find(source), nullptr);
}

TEST(ImageCache, FailuresStayUntilRemoved) {
  struct Row {
    const char* name;
    std::function<void(FakeHttp&)> answer;
  };
  const Row rows[] = {
      {"404", [](FakeHttp& h) { h.answer(url, 404, png(2, 2)); }},
      {"redirect status left unfollowed", [](FakeHttp& h) { h.answer(url, 302, ""); }},
      {"no connection", [](FakeHttp& h) { h.fail_request(url); }},
      {"undecodable body", [](FakeHttp& h) { h.answer(url, 200, "<html>"); }},
      {"too large", [](FakeHttp& h) { h.answer(url, 200, png_header_only(100000, 100000)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fixture f;
    const ImageSource source = image_source(url);
    f.cache.request(source);
    row.answer(f.http);
    f.ui.run_pending();
    EXPECT_EQ(f.cache.find(source)->state, LoadState::Failed);
    f.cache.request(source);
    EXPECT_EQ(f.http.sent.size(), 1u) << "no retry while the failed entry stays";
    f.cache.remove(source);
    EXPECT_EQ(f.cache.request(source).state, LoadState::Loading);
    EXPECT_EQ(f.http.sent.size(), 2u);
  }
}

// A request that heard nothing for its client's stall bound leaves the entry failed only until
// the next request, which asks again as urgently as it is asked; the new load ends as any other.
TEST(ImageCache, AStalledRequestIsAskedAgainByTheNextRequest) {
  for (const Urgency urgency : {Urgency::Ordinary, Urgency::Urgent}) {
    SCOPED_TRACE(urgency == Urgency::Urgent ? "urgent" : "ordinary");
    Fixture f;
    const ImageSource source = image_source(url);
    const HttpRequest asked{.method = "GET", .url = url, .urgent = urgency == Urgency::Urgent};
    f.cache.request(source, urgency);
    f.http.stall_request(url);
    f.ui.run_pending();
    EXPECT_EQ(f.cache.find(source)->state, LoadState::Failed);
    EXPECT_EQ(f.cache.request(source, urgency).state, LoadState::Loading);
    f.cache.request(source, urgency);
    ASSERT_EQ(f.http.sent.size(), 2u) << "asked again once";
    EXPECT_EQ(f.http.sent[0], asked);
    EXPECT_EQ(f.http.sent[1], asked);
    f.http.answer(url, 200, png(8, 4));
    f.ui.run_pending();
    ASSERT_EQ(f.cache.find(source)->state, LoadState::Loaded);
    EXPECT_EQ(f.cache.find(source)->image->bitmap().size(), QSize(8, 4));
  }
}

TEST(ImageCache, OnlyWebAddressesAreFetched) {
  Fixture f;
  for (const char* text : {"file:///etc/passwd", "ftp://host/a.png", "data:image/png;base64,AA"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(f.cache.request(image_source(text)).state, LoadState::Failed);
  }
  EXPECT_TRUE(f.http.sent.empty());
}

TEST(ImageCache, ALateResultForARemovedEntryIsDropped) {
  Fixture f;
  const ImageSource source = image_source(url);
  int finished = 0;
  auto token = f.cache.observe([&] { ++finished; });
  f.cache.request(source);
  f.cache.remove(source);
  f.http.answer(url, 200, png(2, 2));
  f.ui.run_pending();
  EXPECT_EQ(f.cache.find(source), nullptr);
  EXPECT_EQ(finished, 0);

  // Removed and asked for again: only the second fetch may complete the entry.
  f.cache.request(source);
  f.cache.remove(source);
  f.cache.request(source);
  ASSERT_EQ(f.http.sent.size(), 3u);
  f.http.answer(url, 404, "");  // the older request
  f.ui.run_pending();
  EXPECT_EQ(f.cache.find(source)->state, LoadState::Loading);
  f.http.answer(url, 200, png(2, 2));
  f.ui.run_pending();
  EXPECT_EQ(f.cache.find(source)->state, LoadState::Loaded);
  EXPECT_EQ(finished, 1);
}

// Nothing else waits for the request of a source removed, or of a cache gone, before its
// bytes came: the client is told, so that it can let the request go.
TEST(ImageCache, RemovingASourceCancelsItsRequestUnderWay) {
  Fixture f;
  const ImageSource pending = image_source(url);
  const ImageSource loaded = image_source("https://img.example/loaded.jpg");
  f.cache.request(pending);
  f.cache.request(loaded);
  f.http.answer(loaded.location, 200, png(2, 2));
  f.ui.run_pending();
  {
    ImageCache gone(&f.http, nullptr, f.ui, inline_runner());
    gone.request(image_source("https://img.example/gone.jpg"));
  }
  ASSERT_EQ(f.http.sent.size(), 3u);
  EXPECT_TRUE(f.http.sent[2].cancellation.cancelled());
  EXPECT_FALSE(f.http.sent[0].cancellation.cancelled());
  f.cache.remove(pending);
  f.cache.remove(loaded);
  EXPECT_TRUE(f.http.sent[0].cancellation.cancelled());
  EXPECT_FALSE(f.http.sent[1].cancellation.cancelled()) << "its request had ended";
}

TEST(ImageCache, CompletionAfterTheCacheIsGoneDoesNothing) {
  ensure_test_application();
  FakeHttp http;
  ManualExecutor ui;
  {
    ImageCache cache(&http, nullptr, ui, inline_runner());
    cache.request(image_source(url));
  }
  http.answer(url, 200, png(2, 2));
  EXPECT_EQ(ui.run_pending(), 1u);  // ran, found no cache, did nothing
}

TEST(ImageCache, DecodesOnThePoolAndHandsBackOnTheUiExecutor) {
  ensure_test_application();
  FakeHttp http;
  ManualExecutor ui;
  ImageCache cache(&http, nullptr, ui, thread_pool_runner());
  const ImageSource source = image_source(url);
  cache.request(source);
  http.answer(url, 200, png(30, 20));
  ui.run_pending();  // the bytes go to the pool from the UI thread
  ASSERT_TRUE(wait_for_thread_pool(std::chrono::seconds(20)));
  EXPECT_EQ(cache.find(source)->state, LoadState::Loading) << "until the UI thread runs it";
  ui.run_pending();
  ASSERT_EQ(cache.find(source)->state, LoadState::Loaded);
  EXPECT_EQ(cache.find(source)->image->bitmap().size(), QSize(30, 20));
}

TEST(ImageCache, AssetsLoadThroughTheSource) {
  Fixture f;
  f.assets.add("images/icon.png", png(68, 68));
  const ImageSource icon = image_source("images/icon.png");
  EXPECT_EQ(f.cache.request(icon).state, LoadState::Loading);
  f.ui.run_pending();
  EXPECT_EQ(f.cache.find(icon)->state, LoadState::Loaded);
  EXPECT_EQ(f.cache.request(image_source("images/missing.png")).state, LoadState::Failed);
  EXPECT_TRUE(f.http.sent.empty());
}

// 40 x 20: red on the left half, green on the right.
std::string red_green_png() {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::red);
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) image.setPixelColor(x, y, Qt::green);
  return png_bytes(image);
}

TEST(ImageCache, OneTexturePerImageAndShapeUntilDropped) {
  Fixture f;
  const ImageSource a = image_source(url), b = image_source("https://img.example/b.jpg");
  f.cache.request(a);
  f.cache.request(b);
  f.http.answer(url, 200, red_green_png());
  f.http.answer("https://img.example/b.jpg", 200, png(40, 40));
  f.ui.run_pending();
  const Image& image_a = *f.cache.find(a)->image;
  const Image& image_b = *f.cache.find(b)->image;
  const TextureShape small{.box = QSize(20, 10), .fit = ObjectFit::Cover};
  const Texture* first = &f.cache.texture(image_a, small);
  EXPECT_EQ(&f.cache.texture(image_a, small), first) << "the same shape draws the same texture";
  f.cache.texture(image_a, TextureShape{.box = QSize(20, 10), .fit = ObjectFit::Contain});
  f.cache.texture(image_a, TextureShape{.box = QSize(20, 10), .radii = {2, 2, 2, 2}});
  f.cache.texture(image_b, small);
  EXPECT_EQ(f.cache.texture_count(), 4u);
  f.cache.drop_textures(image_a);
  EXPECT_EQ(f.cache.texture_count(), 1u);
  EXPECT_EQ(f.cache.find(a)->state, LoadState::Loaded) << "the decoded image stays";
}

TEST(Texture, LaysThePictureIntoItsBox) {
  ensure_test_application();
  const QImage red_green = QImage::fromData(QByteArray::fromStdString(red_green_png()));
  struct Probe {
    int x, y;
    QColor expected;
  };
  struct Row {
    const char* name;
    TextureShape shape;
    QSize size;
    QPoint offset;
    std::vector<Probe> probes;
  };
  const QColor clear(0, 0, 0, 0);
  const Row rows[] = {
      {"fill stretches",
       {.box = QSize(10, 30), .fit = ObjectFit::Fill},
       QSize(10, 30),
       QPoint(),
       {{1, 15, Qt::red}, {8, 15, Qt::green}}},
      {"cover keeps the middle",
       {.box = QSize(20, 20), .fit = ObjectFit::Cover},
       QSize(20, 20),
       QPoint(),
       {{2, 10, Qt::red}, {17, 10, Qt::green}}},
      {"contain fits it centred, leaving bands",
       {.box = QSize(40, 40), .fit = ObjectFit::Contain},
       QSize(40, 20),
       QPoint(0, 10),
       {{2, 10, Qt::red}, {37, 10, Qt::green}}},
      {"rounded corners are cut away",
       {.box = QSize(20, 20), .fit = ObjectFit::Cover, .radii = {10, 10, 10, 10}},
       QSize(20, 20),
       QPoint(),
       {{0, 0, clear}, {19, 19, clear}, {3, 10, Qt::red}, {16, 10, Qt::green}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Texture texture = make_texture(red_green, row.shape);
    EXPECT_EQ(texture.pixmap.size(), row.size);
    EXPECT_EQ(texture.offset, row.offset);
    EXPECT_EQ(texture_rect(red_green.size(), row.shape), QRect(row.offset, row.size));
    const QImage pixels = texture.pixmap.toImage();
    for (const Probe& probe : row.probes) {
      EXPECT_EQ(pixels.pixelColor(probe.x, probe.y), probe.expected) << probe.x << "," << probe.y;
    }
  }
}

// A bitmap decoded for about its box is cut to it without scaling: the texture holds exactly
// the bitmap's pixels of the cut, whatever the bitmap's format and whichever side is cut.
TEST(Texture, ACutOfABitmapDecodedForItsBoxIsExactlyItsPixels) {
  ensure_test_application();
  QImage pattern(23, 17, QImage::Format_ARGB32);
  for (int y = 0; y < pattern.height(); ++y) {
    for (int x = 0; x < pattern.width(); ++x) pattern.setPixel(x, y, qRgb(x * 11, y * 15, x ^ y));
  }
  struct Row {
    const char* name;
    QImage::Format format;
    QSize box;
    QRect cut;  // of the bitmap
  };
  const Row rows[] = {
      {"rows cut away, above and below", QImage::Format_RGB32, QSize(23, 15), QRect(0, 1, 23, 15)},
      {"columns cut away, left and right", QImage::Format_RGB32, QSize(21, 17),
       QRect(1, 0, 21, 17)},
      {"with an alpha channel", QImage::Format_ARGB32_Premultiplied, QSize(21, 17),
       QRect(1, 0, 21, 17)},
      {"grey", QImage::Format_Grayscale8, QSize(21, 17), QRect(1, 0, 21, 17)},
      {"a colour table", QImage::Format_Indexed8, QSize(23, 15), QRect(0, 1, 23, 15)},
      {"nothing cut", QImage::Format_RGB32, QSize(23, 17), QRect(0, 0, 23, 17)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QImage bitmap = pattern.convertToFormat(row.format);
    const Texture texture = make_texture(bitmap, {.box = row.box, .fit = ObjectFit::Cover});
    ASSERT_EQ(texture.pixmap.size(), row.box);
    EXPECT_EQ(texture.offset, QPoint());
    const QImage expected = bitmap.copy(row.cut).convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(texture.pixmap.toImage().convertToFormat(QImage::Format_ARGB32) == expected);
  }
}

TEST(DecodedSize, CoversAndFitsTheLargestBoxesButNeverGrows) {
  struct Row {
    const char* name;
    DecodeLimits limits;
    QSize expected;
  };
  const Row rows[] = {
      {"no box: full size", {}, QSize(400, 200)},
      {"covers a box of its shape", {.cover = QSize(50, 25)}, QSize(50, 25)},
      {"covers a tall box on its short side", {.cover = QSize(30, 60)}, QSize(120, 60)},
      {"fits inside a contain box", {.contain = QSize(100, 100)}, QSize(100, 50)},
      {"the larger of both needs",
       {.cover = QSize(50, 25), .contain = QSize(300, 300)},
       QSize(300, 150)},
      {"a box larger than the image", {.cover = QSize(800, 800)}, QSize(400, 200)},
      {"the size bound still holds",
       {.max_size = QSize(100, 100), .cover = QSize(300, 300)},
       QSize(100, 50)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(decoded_size(QSize(400, 200), row.limits), row.expected);
  }
  ensure_test_application();
  const std::string photo = png(400, 200);
  const auto decoded = decode_image(bytes_of(photo), DecodeLimits{.cover = QSize(30, 60)});
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->size(), QSize(120, 60));
}

// The bytes wait for the UI thread, so a box noted after they came but before that turn
// still counts; a larger decode is fetched only for a box a tenth larger than the last one.
TEST(ImageCache, DecodesToTheNotedBoxAndAgainOnlyForAClearlyLargerOne) {
  Fixture f;
  int finished = 0;
  auto token = f.cache.observe([&] { ++finished; });
  const ImageSource source = image_source(url);
  f.cache.note_box(source, QSize(50, 25), ObjectFit::Cover);  // never asked for: nothing
  EXPECT_FALSE(f.cache.has_box(source));
  f.cache.request(source);
  f.http.answer(url, 200, png(400, 200));
  f.cache.note_box(source, QSize(50, 25), ObjectFit::Cover);
  EXPECT_TRUE(f.cache.has_box(source));
  f.ui.run_pending();
  const auto bitmap = [&] { return f.cache.find(source)->image->bitmap().size(); };
  ASSERT_EQ(f.cache.find(source)->state, LoadState::Loaded);
  EXPECT_EQ(bitmap(), QSize(50, 25));
  EXPECT_EQ(f.cache.find(source)->image->full_size(), QSize(400, 200));

  f.cache.note_box(source, QSize(54, 27), ObjectFit::Cover);
  EXPECT_EQ(f.http.sent.size(), 1u) << "within a tenth: the decode stands";

  f.cache.note_box(source, QSize(100, 50), ObjectFit::Cover);
  f.cache.note_box(source, QSize(110, 55), ObjectFit::Cover);
  ASSERT_EQ(f.http.sent.size(), 2u) << "one larger decode under way at a time";
  EXPECT_EQ(f.cache.find(source)->state, LoadState::Loaded);
  EXPECT_EQ(bitmap(), QSize(50, 25)) << "the smaller image shows meanwhile";
  const std::uint64_t old_id = f.cache.find(source)->image->id();
  f.http.answer(url, 200, png(400, 200));
  f.ui.run_pending();
  EXPECT_EQ(bitmap(), QSize(110, 55)) << "decoded for the largest box noted by then";
  EXPECT_NE(f.cache.find(source)->image->id(), old_id) << "a new image: new textures";
  EXPECT_EQ(finished, 2);

  // A larger decode that fails keeps the image, and the same box does not ask again.
  f.cache.note_box(source, QSize(300, 150), ObjectFit::Contain);
  ASSERT_EQ(f.http.sent.size(), 3u);
  f.http.answer(url, 404, "");
  f.ui.run_pending();
  EXPECT_EQ(f.cache.find(source)->state, LoadState::Loaded);
  EXPECT_EQ(bitmap(), QSize(110, 55));
  f.cache.note_box(source, QSize(300, 150), ObjectFit::Contain);
  EXPECT_EQ(f.http.sent.size(), 3u);

  // Decoded at full size, no box can ask for more.
  f.cache.remove(source);
  f.cache.request(source);
  f.http.answer(url, 200, png(400, 200));
  f.ui.run_pending();
  EXPECT_EQ(bitmap(), QSize(400, 200));
  f.cache.note_box(source, QSize(800, 400), ObjectFit::Cover);
  EXPECT_EQ(f.http.sent.size(), 4u);
}

TEST(ImageCache, BytesForASourceRemovedBeforeTheirTurnAreNotDecoded) {
  ensure_test_application();
  FakeHttp http;
  ManualExecutor ui;
  int decodes = 0;
  ImageCache cache(&http, nullptr, ui, [&](Task task) {
    ++decodes;
    task();
  });
  const ImageSource source = image_source(url);
  cache.request(source);
  http.answer(url, 200, png(40, 20));
  cache.remove(source);
  ui.run_pending();
  EXPECT_EQ(decodes, 0);
  EXPECT_EQ(cache.find(source), nullptr);
}

// A page's bytes come column by column, while the window shows the top of each column: the
// decodes of what was laid out in view go first, and the pictures that came together reach
// the UI thread in one turn, so that one frame shows them.
TEST(ImageCache, DecodesWhatIsInViewFirstAndHandsBackWhatCameTogetherInOneTurn) {
  ensure_test_application();
  FakeHttp http;
  ManualExecutor ui;
  std::vector<Task> turns;  // the background runner's, run by the test
  ImageCache cache(&http, nullptr, ui, [&](Task task) { turns.push_back(std::move(task)); });
  const std::vector<std::string> urls = {
      "https://img.example/below-1.jpg", "https://img.example/shown-1.jpg",
      "https://img.example/below-2.jpg", "https://img.example/shown-2.jpg"};
  for (const std::string& each : urls) cache.request(image_source(each));
  cache.note_in_view(image_source(urls[1]));
  for (const std::string& each : urls) http.answer(each, 200, png(4, 4));
  ui.run_pending();
  ASSERT_EQ(turns.size(), urls.size());
  cache.note_in_view(image_source(urls[3]));  // seen while its bytes wait for their turn
  const auto loaded = [&] {
    std::vector<std::string> in;
    for (const std::string& each : urls) {
      if (cache.find(image_source(each))->state == LoadState::Loaded) in.push_back(each);
    }
    return in;
  };
  const std::vector<std::string> shown = {urls[1], urls[3]};
  const std::vector<std::string> all = urls;
  struct Step {
    std::size_t handed_back;  // UI turns after this decode
    std::vector<std::string> loaded;
  };
  const Step steps[] = {{0, {}}, {1, shown}, {0, shown}, {1, all}};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    turns[i]();
    EXPECT_EQ(ui.run_pending(), steps[i].handed_back);
    EXPECT_EQ(loaded(), steps[i].loaded);
  }
}

// Bytes that keep coming faster than they are decoded (a fast scroll) are not held until the
// burst ends: the pictures go a screen of cards at a time.
TEST(ImageCache, ABurstOfDecodesHandsBackAScreenfulAtATime) {
  ensure_test_application();
  FakeHttp http;
  ManualExecutor ui;
  std::vector<Task> turns;
  ImageCache cache(&http, nullptr, ui, [&](Task task) { turns.push_back(std::move(task)); });
  std::vector<std::string> urls;
  for (int i = 0; i < 10; ++i) urls.push_back("https://img.example/card-" + std::to_string(i));
  for (const std::string& each : urls) {
    cache.request(image_source(each));
    cache.note_in_view(image_source(each));
    http.answer(each, 200, png(4, 4));
  }
  ui.run_pending();
  ASSERT_EQ(turns.size(), urls.size());
  std::vector<std::size_t> handed_back;
  for (Task& turn : turns) {
    turn();
    handed_back.push_back(ui.run_pending());
  }
  EXPECT_EQ(handed_back, (std::vector<std::size_t>{0, 0, 0, 0, 0, 0, 0, 1, 0, 1}));
  for (const std::string& each : urls) {
    EXPECT_EQ(cache.find(image_source(each))->state, LoadState::Loaded) << each;
  }
}

// Qt's raster engine splits a large antialiased fill across its global pool and waits for the
// pieces: decodes that filled that pool would hold the window's paint until they ended.
TEST(ImageCache, DecodesUnderWayHoldUpNoPaint) {
  ensure_test_application();
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  const BackgroundRunner runner = thread_pool_runner();
  const int busy = std::max(QThreadPool::globalInstance()->maxThreadCount(), 2);
  for (int i = 0; i < busy; ++i) {
    runner([&] {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return released; });
    });
  }
  // Lets them go after a bound, so that a paint held behind them ends the test too.
  std::thread bound([&] {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
    released = true;
    changed.notify_all();
  });
  QImage window(1600, 1000, QImage::Format_ARGB32_Premultiplied);
  window.fill(Qt::white);
  {
    QPainter painter(&window);  // a translucent overlay over the whole window
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 0x66));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 1599, 999), 9, 9);
  }
  bool painted_while_busy = false;
  {
    const std::lock_guard lock(mutex);
    painted_while_busy = !released;
    released = true;
  }
  changed.notify_all();
  bound.join();
  ASSERT_TRUE(wait_for_thread_pool(std::chrono::seconds(20)));
  EXPECT_TRUE(painted_while_busy);
  EXPECT_NE(window.pixel(800, 500), qRgb(0xff, 0xff, 0xff));
}

TEST(ImageCache, GivesFreedHeapBackOnceASecondPassedWithoutFreeing) {
  Fixture f;
  const std::string other = "https://img.example/other.jpg";
  for (const std::string& each : {url, other}) {
    f.cache.request(image_source(each));
    f.http.answer(each, 200, png(8, 8));
  }
  f.ui.run_pending();
  f.ui.advance(std::chrono::seconds(5));
  EXPECT_EQ(f.cache.heap_trims(), 0u) << "nothing was freed";

  f.cache.remove(image_source(url));
  f.ui.advance(std::chrono::milliseconds(600));
  f.cache.remove(image_source(other));  // still busy: the quiet second starts again
  f.ui.advance(std::chrono::milliseconds(600));
  EXPECT_EQ(f.cache.heap_trims(), 0u);
  f.ui.advance(std::chrono::milliseconds(500));
  EXPECT_EQ(f.cache.heap_trims(), 1u);
  f.ui.advance(std::chrono::seconds(5));
  EXPECT_EQ(f.cache.heap_trims(), 1u) << "once per quiet spell";
}

TEST(HttpClient, GetAndPostJsonGoThroughSend) {
  FakeHttp http;
  http.get("https://api.example/a", [](HttpResult) {});
  http.post_json("https://api.example/b", R"({"k":1})", [](HttpResult) {});
  ASSERT_EQ(http.sent.size(), 2u);
  EXPECT_EQ(http.sent[0], (HttpRequest{.method = "GET", .url = "https://api.example/a"}));
  EXPECT_EQ(http.sent[1], (HttpRequest{.method = "POST",
                                       .url = "https://api.example/b",
                                       .headers = {{"Content-Type", "application/json"}},
                                       .body = R"({"k":1})"}));
}

// The views' item image: a spinner while it loads; when it fails, the preview image, whose
// own failure shows the "unavailable" text.
struct ImageScene {
  ImageScene() { set_image_cache(window, &f.cache); }
  Fixture f;
  TestWindow window{{400, 300}};
};

const std::string full = "https://img.example/full.jpg";
const std::string preview = "https://img.example/preview.jpg";

Element& render_item_image(Cx& cx) {
  return cx.div().id("root").size(400, 300).child(
      cx.img(full)
          .id("full")
          .size(200, 100)
          .with_loading([](Cx& c) -> Element& { return c.div().id("spinner").size(24, 24); })
          .with_fallback([](Cx& c) -> Element& {
            return c.img(preview).id("preview").size(200, 100).with_fallback(
                [](Cx& c2) -> Element& { return c2.text("Photo unavailable").id("unavailable"); });
          }));
}

TEST(ImageElements, PlaceholderThenImage) {
  ImageScene s;
  s.window.set_render(render_item_image);
  s.window.layout();
  EXPECT_NE(s.window.element({"spinner"}), nullptr);
  EXPECT_EQ(s.window.element({"full"}), nullptr);
  EXPECT_FALSE(s.window.dirty());

  s.f.http.answer(full, 200, png(20, 10));
  s.f.ui.run_pending();
  EXPECT_TRUE(s.window.dirty()) << "a finished load re-renders";
  s.window.layout();
  EXPECT_EQ(s.window.element({"spinner"}), nullptr);
  EXPECT_EQ(s.window.bounds({"full"}), (Bounds{{0, 0}, {200, 100}}));
}

// A spinner standing in for a loading image is stepped in the frame that built it, and only
// then: its element goes with that frame.
TEST(ImageElements, AnimatedPlaceholderIsSteppedInItsOwnFrame) {
  ImageScene s;
  int steps = 0;
  s.window.set_render([&](Cx& cx) -> Element& {
    return cx.div().id("root").size(400, 300).child(
        cx.img(full).size(200, 100).with_loading([&](Cx& c) -> Element& {
          return animated(c, c.div().size(24, 24), "spinner",
                          Animation::repeating(std::chrono::seconds(1)),
                          [&](Cx&, Div&, float) { ++steps; });
        }));
  });
  for (int frame = 1; frame <= 3; ++frame) {
    s.window.notify();
    s.window.layout();
    EXPECT_EQ(steps, frame);
  }
}

TEST(ImageElements, FailedImageShowsItsFallbackAndAFailingFallbackTheNestedOne) {
  ImageScene s;
  s.window.set_render(render_item_image);
  s.window.layout();
  s.f.http.answer(full, 500, "");
  s.f.ui.run_pending();
  s.window.layout();
  EXPECT_NE(s.window.element({"preview"}), nullptr) << s.window.dump_tree();
  EXPECT_EQ(s.window.element({"spinner"}), nullptr);

  s.f.http.answer(preview, 404, "");
  s.f.ui.run_pending();
  s.window.layout();
  EXPECT_EQ(s.window.element({"preview"}), nullptr);
  EXPECT_NE(s.window.element({"unavailable"}), nullptr) << s.window.dump_tree();
  EXPECT_EQ(s.f.http.sent.size(), 2u);
}

// An image marked urgent is fetched urgently, the others (its own fallback too) as ordinary
// ones. One whose request stalled is asked again by the next frame that draws it, keeping its
// placeholder; one whose connection was refused stays failed, frame after frame.
TEST(ImageElements, AStalledImageIsAskedAgainWhenDrawnAgainAndAnUrgentOneUrgently) {
  ImageScene s;
  const std::string card = "https://img.example/card.jpg";
  const std::string refused = "https://img.example/refused.jpg";
  s.window.set_render([&](Cx& cx) -> Element& {
    auto spinner = [](const char* id) {
      return [id](Cx& c) -> Element& { return c.div().id(id).size(24, 24); };
    };
    return cx.div()
        .id("root")
        .size(400, 300)
        .child(cx.img(full).urgent().id("full").size(200, 100).with_loading(spinner("full-wait")))
        .child(cx.img(card).id("card").size(100, 50).with_loading(spinner("card-wait")))
        .child(cx.img(refused).id("refused").size(10, 10).with_fallback(spinner("gone")));
  });
  s.window.layout();
  const std::vector<HttpRequest> first{{.method = "GET", .url = full, .urgent = true},
                                       {.method = "GET", .url = card},
                                       {.method = "GET", .url = refused}};
  EXPECT_EQ(s.f.http.sent, first);

  s.f.http.stall_request(full);
  s.f.http.stall_request(card);
  s.f.http.fail_request(refused);
  s.f.ui.run_pending();
  EXPECT_TRUE(s.window.dirty()) << "a finished load re-renders";
  s.window.layout();
  EXPECT_NE(s.window.element({"full-wait"}), nullptr) << s.window.dump_tree();
  EXPECT_NE(s.window.element({"card-wait"}), nullptr);
  EXPECT_NE(s.window.element({"gone"}), nullptr);
  s.window.notify();
  s.window.layout();
  const std::vector<HttpRequest> again{{.method = "GET", .url = full, .urgent = true},
                                       {.method = "GET", .url = card}};
  ASSERT_EQ(s.f.http.sent.size(), first.size() + again.size());
  EXPECT_EQ(std::vector<HttpRequest>(s.f.http.sent.begin() + first.size(), s.f.http.sent.end()),
            again);

  s.f.http.answer(full, 200, png(20, 10));
  s.f.http.answer(card, 200, png(20, 10));
  s.f.ui.run_pending();
  s.window.layout();
  EXPECT_EQ(s.window.bounds({"full"}), (Bounds{{0, 0}, {200, 100}}));
  EXPECT_NE(s.window.element({"card"}), nullptr);
  EXPECT_NE(s.window.element({"gone"}), nullptr);
}

// The window tells the cache the box of every image in the tree, also of one whose card is
// scrolled far out of sight and so never laid out for painting.
TEST(ImageElements, DecodedToTheirBoxesAndAgainWhenABoxGrows) {
  ImageScene s;
  const std::string below = "https://img.example/below.jpg";
  float width = 100;
  s.window.set_render([&](Cx& cx) -> Element& {
    return cx.div()
        .id("root")
        .size(400, 300)
        .overflow_y_scroll()
        .child(cx.div().h(60).w(width).child(
            cx.img(url).id("shown").size_full().fit(ObjectFit::Cover)))
        .child(cx.div().h(3000))
        .child(cx.div().h(40).w(80).child(cx.img(below).size_full().fit(ObjectFit::Contain)));
  });
  s.window.layout();
  s.f.http.answer(url, 200, png(400, 200));
  s.f.http.answer(below, 200, png(400, 200));
  s.f.ui.run_pending();
  const auto bitmap = [&](const std::string& of) {
    return s.f.cache.find(image_source(of))->image->bitmap().size();
  };
  EXPECT_EQ(bitmap(url), QSize(120, 60)) << "covers 100 x 60";
  EXPECT_EQ(bitmap(below), QSize(80, 40)) << "fits 80 x 40, out of sight";

  width = 300;  // now the box needs 300 x 150
  s.window.notify();
  s.window.layout();
  ASSERT_EQ(s.f.http.sent.size(), 3u) << "the grown box fetches the picture again";
  s.f.http.answer(url, 200, png(400, 200));
  s.f.ui.run_pending();
  EXPECT_EQ(bitmap(url), QSize(300, 150));
  s.window.layout();
  EXPECT_EQ(s.window.render().pixelColor(150, 30), QColor(255, 0, 0));
}

}  // namespace
}  // namespace uikit
