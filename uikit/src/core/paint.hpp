#pragma once

// Painting a laid-out tree with QPainter, and the caches that keep repeated frames cheap.

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/interaction.hpp"
#include "core/text.hpp"

class QPainter;

namespace uikit {

// The colour for QPainter and QPalette.
QColor to_qcolor(Rgba c);

class AssetSource;
class ImageCache;
class InputHosting;
struct PaintTally;

// Blurred shadow shapes by size, radii, blur, spread and colour; cleared when it grows large.
class ShadowCache {
 public:
  const QImage& shadow(Size size, const Corners<float>& radii, const BoxShadow& shadow);
  std::size_t size() const { return images_.size(); }

 private:
  std::unordered_map<std::string, QImage> images_;
};

// Where a bitmap is scaled into: its box's size in device pixels and in logical ones, where
// the box starts within its first device pixel, the device's pixel ratio, and the fit.
struct ScaledBitmapKey {
  QSize device_size;
  QSizeF box;
  QPointF offset;
  qreal ratio = 1;
  ObjectFit fit = ObjectFit::Fill;
  bool operator==(const ScaledBitmapKey&) const = default;
};

// A box for a bitmap copied 1:1 from its scaled picture: the whole device pixels it covers and
// the picture's key. `at` is the box's place on the device, in logical pixels.
struct ScaledBitmapPlace {
  QRect pixels;
  ScaledBitmapKey key;
};
ScaledBitmapPlace scaled_bitmap_place(QPointF at, QSizeF box, qreal ratio, ObjectFit fit);

// The picture for `key`, transparent where the fitted bitmap leaves its box.
QImage scale_bitmap(const QImage& bitmap, const ScaledBitmapKey& key);

// What a paint reads of the bitmaps decoded ahead: the whole bitmap, or its picture scaled for
// one box.
struct BitmapAhead {
  QImage picture{};
  std::optional<ScaledBitmapKey> scaled_for{};  // none: the whole bitmap
};

// Decoded assets: SVG images per device size, bitmaps per path (decoded once) and the bitmaps
// scaled into their boxes (a few boxes a path).
class AssetCache {
 public:
  const QImage* svg(const AssetSource* source, const std::string& path, QSize device_size);
  const QImage* bitmap(const AssetSource* source, const std::string& path);
  // The kept picture for the key, else the one decoded ahead for it, else the bitmap scaled
  // now (counted in `scaled`); null when the bitmap cannot be decoded.
  const QImage* scaled_bitmap(const AssetSource* source, const std::string& path,
                              const ScaledBitmapKey& key, int* scaled);

 private:
  struct ScaledBitmap {
    ScaledBitmapKey key;
    QImage image;
  };
  void take_ahead(const AssetSource* source, const std::string& path);
  const QImage& keep_scaled(const std::string& path, const ScaledBitmapKey& key, QImage image);
  std::unordered_map<std::string, QImage> svg_images_;  // a null one: not an SVG
  std::unordered_map<std::string, QImage> bitmaps_;
  std::unordered_map<std::string, std::vector<ScaledBitmap>> scaled_bitmaps_;
  std::unordered_set<std::string> asked_ahead_;  // paths whose decode ahead was taken
};

struct PaintCaches {
  ShadowCache shadows;
  AssetCache assets;
};

struct PaintInput {
  PaintTally* tally = nullptr;  // what the paint showed, when someone asks
  const Element* root = nullptr;
  const std::vector<const Element*>* deferred = nullptr;
  const Interaction* interaction = nullptr;
  PaintCaches* caches = nullptr;
  TextShaper* shaper = nullptr;
  const AssetSource* assets = nullptr;
  ImageCache* images = nullptr;    // remote images; none drawn without it
  InputHosting* inputs = nullptr;  // the line edits of text inputs
  Size viewport;
};

void paint_tree(QPainter& painter, const PaintInput& input);

// The box of the root together with all that painting the tree reaches beyond it (shadows,
// children outside an unclipped box), in window coordinates. Walks the whole tree: for one-off
// renders such as a drag preview, not for every frame.
Bounds paint_extent(const Element& root, const std::vector<const Element*>& deferred);

// A box with each corner rounded by its own radius (none rounds no corner).
QPainterPath rounded_path(const QRectF& rect, const Corners<float>& radii);

}  // namespace uikit
