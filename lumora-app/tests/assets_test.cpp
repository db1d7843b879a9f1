/*
 * Checks the table of files built into the program, and the loading and listing that put a kit's
 * own files behind it. The expected paths are assembled from two icon lists and a few single
 * names, in the table's own order, and serve both the table test and the listing test. Small
 * helpers turn byte spans into Qt or standard strings, so that contents can be compared and
 * printed. The last test leaves the table aside and searches the built program file for pieces of
 * the fonts.
 */
#include <gtest/gtest.h>
#include <string.h>
#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>
#include <QRawFont>
#include <QSvgRenderer>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "lumora/app/assets/embedded_assets.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app {
namespace {

// Copies the bytes, so the result does not depend on the span afterwards. The length is passed
// along, which keeps zero bytes inside fonts and pictures from ending the data early.
QByteArray bytes_of(std::span<const std::byte> bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

std::string text_of(std::optional<std::span<const std::byte>> bytes) {
  if (!bytes) return "<none>";
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// Works on its own copy of the names and keeps their order: "back" with the folder "images/dark/"
// becomes "images/dark/back.svg".
std::vector<std::string> prefixed(const std::string& folder, std::vector<std::string> names) {
  for (std::string& name : names) name = folder + name + ".svg";
  return names;
}

// Kept in byte order, because the table is compared with it position by position. The set differs
// from the white one: there is no "add-collection-active", and the theme switch has the
// "dark-mode" pair.
const std::vector<std::string> dark_icons = prefixed("images/dark/", {"add-collection-hover",
                                                                      "add-collection-normal",
                                                                      "add-collection-push",
                                                                      "all-active",
                                                                      "all-normal",
                                                                      "all-tab-active",
                                                                      "all-tab-normal",
                                                                      "back",
                                                                      "collection-active",
                                                                      "collection-normal",
                                                                      "dark-mode-hover",
                                                                      "dark-mode-normal",
                                                                      "downloads-active",
                                                                      "downloads-normal",
                                                                      "dropdown",
                                                                      "favorites-active",
                                                                      "favorites-normal",
                                                                      "landscape-active",
                                                                      "landscape-normal",
                                                                      "no-collections",
                                                                      "portrait-active",
                                                                      "portrait-normal",
                                                                      "saved-search-active",
                                                                      "saved-search-normal",
                                                                      "search",
                                                                      "sidebar-hide",
                                                                      "sidebar-show",
                                                                      "source-active",
                                                                      "source-normal",
                                                                      "square-active",
                                                                      "square-normal"});
// The "light-mode" pair stands after "landscape", as "la" sorts before "li", whereas "dark-mode"
// in the other list comes before "downloads". A new icon has to go in at its sorted place.
const std::vector<std::string> white_icons = prefixed("images/white/", {"add-collection-active",
                                                                        "add-collection-hover",
                                                                        "add-collection-normal",
                                                                        "add-collection-push",
                                                                        "all-active",
                                                                        "all-normal",
                                                                        "all-tab-active",
                                                                        "all-tab-normal",
                                                                        "back",
                                                                        "collection-active",
                                                                        "collection-normal",
                                                                        "downloads-active",
                                                                        "downloads-normal",
                                                                        "dropdown",
                                                                        "favorites-active",
                                                                        "favorites-normal",
                                                                        "landscape-active",
                                                                        "landscape-normal",
                                                                        "light-mode-hover",
                                                                        "light-mode-normal",
                                                                        "no-collections",
                                                                        "portrait-active",
                                                                        "portrait-normal",
                                                                        "saved-search-active",
                                                                        "saved-search-normal",
                                                                        "search",
                                                                        "sidebar-hide",
                                                                        "sidebar-show",
                                                                        "source-active",
                                                                        "source-normal",
                                                                        "square-active",
                                                                        "square-normal"});

// The order is that of the bytes, not of a dictionary: "images/accounts.svg" precedes
// "images/accounts_background.jpg" because the full stop has a lower code than the underscore.
std::vector<std::string> expected_paths() {
  std::vector<std::string> paths = {"fonts/Lato-Black.ttf",   "fonts/Lato-Bold.ttf",
                                    "fonts/Lato-Regular.ttf", "icons/512x512.png",
                                    "images/accounts.svg",    "images/accounts_background.jpg"};
  // Byte order puts "images/lumora-icon.svg" between the two themed folders.
  paths.insert(paths.end(), dark_icons.begin(), dark_icons.end());
  paths.push_back("images/lumora-icon.svg");
  paths.insert(paths.end(), white_icons.begin(), white_icons.end());
  return paths;
}

TEST(EmbeddedAssetTable, HoldsExactlyTheProgramsFilesInByteOrder) {
  std::vector<std::string> paths;
  for (const EmbeddedAsset& entry : embedded_asset_table()) paths.emplace_back(entry.path);
  // Comparing the whole lists catches a missing file, an extra one and one out of place.
  EXPECT_EQ(paths, expected_paths());
  for (std::size_t i = 1; i < paths.size(); ++i) {
    // Strictly less also rules out a path that occurs twice, and it would expose an expected list
    // that was itself written out of order.
    EXPECT_LT(paths[i - 1], paths[i]) << "not strictly ascending at " << i;
  }
}

TEST(EmbeddedAssetTable, EntriesCarryTheirDigestOneTimeAndNoMediaType) {
  const std::span<const EmbeddedAsset> table = embedded_asset_table();
  ASSERT_FALSE(table.empty());
  // The first entry's time is the reference for the whole table; both times of the entries must
  // equal it, whatever it is.
  const std::optional<std::int64_t> time = table.front().modified;
  ASSERT_TRUE(time.has_value());
  for (const EmbeddedAsset& entry : table) {
    SCOPED_TRACE(std::string(entry.path));
    ASSERT_FALSE(entry.bytes.empty());
    // The digest is worked out again from the embedded bytes, so an entry whose contents and
    // digest come from different files fails. SHA-256 gives 32 bytes, hence the length below.
    const QByteArray digest =
        QCryptographicHash::hash(bytes_of(entry.bytes), QCryptographicHash::Sha256);
    EXPECT_EQ(digest, QByteArray(reinterpret_cast<const char*>(entry.digest.data()), 32));
    EXPECT_EQ(entry.modified, time);
    EXPECT_EQ(entry.created, time);
    EXPECT_FALSE(entry.media_type.has_value());
  }
}

// The bytes are what each path promises: fonts of the right weight, pictures that decode.
TEST(EmbeddedAssetTable, FilesAreWhatTheirPathsSay) {
  // Qt's font classes need an application object, so it has to exist before the first QRawFont is
  // made.
  uikit::ensure_test_application();
  struct Font {
    const char* path;
    const char* style;
  };
  for (const Font font :
       {Font{"fonts/Lato-Regular.ttf", "Regular"}, Font{"fonts/Lato-Bold.ttf", "Bold"},
        Font{"fonts/Lato-Black.ttf", "Black"}}) {
    SCOPED_TRACE(font.path);
    const auto entry = lookup_embedded_asset(font.path);
    ASSERT_TRUE(entry);
    // The size of 12 has no effect on the result, as only the family and style names are read from
    // the font.
    const QRawFont raw(bytes_of(entry->bytes), 12);
    EXPECT_EQ(raw.familyName().toStdString(), "Lato");
    EXPECT_EQ(raw.styleName().toStdString(), font.style);
  }

  const auto icon = lookup_embedded_asset("icons/512x512.png");
  ASSERT_TRUE(icon);
  // Naming the format keeps Qt from trying others. Data that does not decode gives a null image,
  // whose size is 0 by 0 and so fails the next line.
  const QImage png = QImage::fromData(bytes_of(icon->bytes), "PNG");
  EXPECT_EQ(png.size(), QSize(512, 512));
  const auto background = lookup_embedded_asset("images/accounts_background.jpg");
  ASSERT_TRUE(background);
  EXPECT_FALSE(QImage::fromData(bytes_of(background->bytes), "JPEG").isNull());

  for (const EmbeddedAsset& entry : embedded_asset_table()) {
    if (!entry.path.ends_with(".svg")) continue;
    SCOPED_TRACE(std::string(entry.path));
    QSvgRenderer svg(bytes_of(entry.bytes));
    EXPECT_TRUE(svg.isValid());
  }
}

TEST(LoadAsset, NormalisesOnlyBackslashesAndHandsTheRestToTheKit) {
  uikit::MemoryAssets kit;
  // These two paths differ from a table path only by a capital or a leading "./", and their
  // contents differ from the table's, so the text that comes back tells which source answered.
  kit.add("Images/dark/back.svg", "kit's own");
  kit.add("./images/dark/back.svg", "kit's dotted");
  const std::string table_bytes = text_of(lookup_embedded_asset("images/dark/back.svg")->bytes);
  struct Row {
    const char* path;
    std::string expected;
  };
  // Backslashes become slashes, also when mixed, and the table answers. Case, a leading slash and
  // a leading dot are left as they are: "Images/dark/back.svg" misses the table and is found in
  // the kit, while "/images/dark/back.svg" is in neither.
  const Row rows[] = {
      {"images/dark/back.svg", table_bytes},
      {"images\\dark\\back.svg", table_bytes},
      {"images/dark\\back.svg", table_bytes},
      {"Images/dark/back.svg", "kit's own"},
      {"./images/dark/back.svg", "kit's dotted"},
      {"/images/dark/back.svg", "<none>"},
      {"", "<none>"},
      {"images/dark/back.SVG", "<none>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(text_of(load_asset(row.path, kit)), row.expected);
    // The class that the window uses as its asset source must give the same answer as the free
    // function for the same path.
    EXPECT_EQ(text_of(EmbeddedAssets(kit).load(row.path)), row.expected);
  }
  // The lookup takes no kit, so a path that only the kit holds is not found by it.
  EXPECT_FALSE(lookup_embedded_asset("Images/dark/back.svg"));
  EXPECT_FALSE(lookup_embedded_asset(""));
  // The bytes are the program's static data, not a copy.
  EXPECT_EQ(load_asset("images/dark/back.svg", kit)->data(),
            lookup_embedded_asset("images\\dark\\back.svg")->bytes.data());
}

TEST(ListAssets, TableFirstByPrefixThenTheKit) {
  uikit::MemoryAssets kit;
  kit.add("images/white/kit-extra.svg", "x");
  kit.add("other/file", "y");
  std::vector<std::string> white_then_kit = white_icons;
  // In byte order "kit-extra" would stand before "landscape-active". It is expected last because
  // the kit's files follow the table's and are not merged into them.
  white_then_kit.push_back("images/white/kit-extra.svg");
  struct Row {
    const char* prefix;
    std::vector<std::string> expected;
  };
  // The prefix is compared as plain text and need not end at a folder: "images/dark/dark-mode"
  // matches two files and "other" matches "other/file". Unlike loading, listing does not turn
  // backslashes round, so "images\\white\\" finds nothing.
  const Row rows[] = {
      {"images/white/", white_then_kit},
      {"fonts/", {"fonts/Lato-Black.ttf", "fonts/Lato-Bold.ttf", "fonts/Lato-Regular.ttf"}},
      {"images\\white\\", {}},
      {"images/dark/dark-mode",
       {"images/dark/dark-mode-hover.svg", "images/dark/dark-mode-normal.svg"}},
      {"other", {"other/file"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.prefix);
    EXPECT_EQ(list_assets(row.prefix, kit), row.expected);
  }
  // An empty prefix matches every path, which gives the full table followed by both of the kit's
  // files.
  std::vector<std::string> everything = expected_paths();
  everything.push_back("images/white/kit-extra.svg");
  everything.push_back("other/file");
  EXPECT_EQ(EmbeddedAssets(kit).list(""), everything);
}

// The program carries each font file once: Lato in its asset table, the fallback in the kit;
// neither twice over (the kit's copy of Lato is the tests', in uikit-testing). A stretch from
// the middle of each file is looked for in the built program.
TEST(ProgramBinary, HoldsEachFontOnce) {
  // Opened at the end so that the position is the file's size. A file that cannot be opened
  // reports -1, which is raised to 0; the result is an empty string, and the size assertions below
  // stop the test.
  const auto read = [](const char* path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  };
  const std::string program = read(LUMORA_PROGRAM_FILE);
  // Without a lower bound, a wrong or empty program file would show up only as fonts that seem to
  // be missing.
  ASSERT_GT(program.size(), 1000000u) << LUMORA_PROGRAM_FILE;
  for (const char* font : {"/usr/share/fonts/truetype/lato/Lato-Regular.ttf",
                           "/usr/share/fonts/truetype/lato/Lato-Bold.ttf",
                           "/usr/share/fonts/truetype/lato/Lato-Black.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
    SCOPED_TRACE(font);
    const std::string bytes = read(font);
    ASSERT_GT(bytes.size(), 4096u);
    // With more than 4096 bytes the piece is always full length: a file of 4097 bytes gives the
    // 256 bytes from 2048 on.
    const std::string stretch = bytes.substr(bytes.size() / 2, 256);
    std::size_t copies = 0;
    const char* at = program.data();
    const char* const end = program.data() + program.size();
    // The search goes by length, because both the program and the fonts contain zero bytes at
    // which a string search would stop.
    while (const void* found =
               memmem(at, static_cast<std::size_t>(end - at), stretch.data(), stretch.size())) {
      ++copies;
      // Moves on by one byte, not by the length of the piece, so overlapping matches count too.
      // Near the end the remainder is shorter than the piece, nothing is found and the loop ends.
      at = static_cast<const char*>(found) + 1;
    }
    // Zero would mean that the font is not in the program as it stands on disk, two that it was
    // linked in twice.
    EXPECT_EQ(copies, 1u);
  }
}

}  // namespace
}  // namespace lumora::app
