/*
 * Paints a placed element tree with QPainter, parents before children and deferred elements last,
 * with opacity multiplied on the way down and clips nested through the painter's save and restore.
 * Layout must have placed the tree before, since bounds, clips and shaped text are read from the
 * element boxes. Costly pixels come from caches that outlive one paint: blurred shadows,
 * rasterised icons, decoded and scaled bitmaps, and textures of remote images. paint_extent()
 * walks the tree by the painter's visibility rules without drawing, so a change to those rules
 * must be made in both walkers.
 */
#include "core/paint.hpp"

#include <QByteArray>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/assets_ahead.hpp"
#include "core/input_hosting.hpp"
#include "core/large_pages.hpp"
#include "core/layout.hpp"
#include "uikit/assets.hpp"
#include "uikit/image.hpp"
#include "uikit/window.hpp"

namespace uikit {

using namespace layout_util;

// Runs clockwise from the top left. Qt counts arc angles counterclockwise from three o'clock,
// hence the negative sweeps. Radii must fit the rectangle already (see clamp_radii()), or
// neighbouring arcs would overlap; a zero radius leaves a sharp corner.
QPainterPath rounded_path(const QRectF& rect, const Corners<float>& r) {
  QPainterPath path;
  const qreal l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();
  path.moveTo(l + r.top_left, t);
  path.lineTo(rt - r.top_right, t);
  if (r.top_right > 0)
    path.arcTo(rt - 2 * r.top_right, t, 2 * r.top_right, 2 * r.top_right, 90, -90);
  path.lineTo(rt, b - r.bottom_right);
  if (r.bottom_right > 0) {
    path.arcTo(rt - 2 * r.bottom_right, b - 2 * r.bottom_right, 2 * r.bottom_right,
               2 * r.bottom_right, 0, -90);
  }
  path.lineTo(l + r.bottom_left, b);
  if (r.bottom_left > 0) {
    path.arcTo(l, b - 2 * r.bottom_left, 2 * r.bottom_left, 2 * r.bottom_left, 270, -90);
  }
  path.lineTo(l, t + r.top_left);
  if (r.top_left > 0) path.arcTo(l, t, 2 * r.top_left, 2 * r.top_left, 180, -90);
  path.closeSubpath();
  return path;
}

QColor to_qcolor(Rgba c) { return QColor::fromRgbF(c.r, c.g, c.b, c.a); }

namespace {

QRectF to_rect(const Bounds& b) { return QRectF(b.left(), b.top(), b.size.width, b.size.height); }

// Radii no larger than half the shorter side, so a 55 px radius on a 28 px pill is a pill.
Corners<float> clamp_radii(Corners<float> r, Size size) {
  // An empty box gives a limit of 0 and so sharp corners.
  const float limit = std::max(0.f, std::min(size.width, size.height) / 2);
  r.top_left = std::min(r.top_left, limit);
  r.top_right = std::min(r.top_right, limit);
  r.bottom_right = std::min(r.bottom_right, limit);
  r.bottom_left = std::min(r.bottom_left, limit);
  return r;
}

// Decides between paths with antialiasing and plain rectangles, which are cheaper to fill and
// clip.
bool any_radius(const Corners<float>& r) {
  return r.top_left > 0 || r.top_right > 0 || r.bottom_right > 0 || r.bottom_left > 0;
}

Corners<float> inner_radii(const Corners<float>& r, const Edges<float>& border) {
  // The curve along the inside of the border: radius 12 with a 2 px border leaves 10, radius 3
  // with a 4 px border leaves a sharp corner. Where the two sides differ, the thicker one counts.
  return Corners<float>{std::max(0.f, r.top_left - std::max(border.top, border.left)),
                        std::max(0.f, r.top_right - std::max(border.top, border.right)),
                        std::max(0.f, r.bottom_right - std::max(border.bottom, border.right)),
                        std::max(0.f, r.bottom_left - std::max(border.bottom, border.left))};
}

Bounds inset_by(const Bounds& b, const Edges<float>& e) {
  // Borders thicker than the box leave a size of zero, not a negative one.
  return Bounds{{b.left() + e.left, b.top() + e.top},
                {std::max(0.f, b.size.width - e.left - e.right),
                 std::max(0.f, b.size.height - e.top - e.bottom)}};
}

// Three box blurs come close to a Gaussian of sigma blur / 2, as box shadows are defined.
void blur(QImage& image, float radius) {
  const float sigma = radius / 2;
  if (sigma <= 0.f) return;
  // The width at which three passes have the variance of the Gaussian: blur 8 gives sigma 4, and
  // the root of 65 rounds to a box of 8.
  const int box = std::max(1, static_cast<int>(std::lround(std::sqrt(4 * sigma * sigma + 1))));
  const int half = box / 2;
  const int w = image.width(), h = image.height();
  if (w == 0 || h == 0) return;
  // The pixels once: a scan line asked for by pixel checks for a shared copy every time, which
  // made a new toast's shadow most of its frame.
  QRgb* const pixels = reinterpret_cast<QRgb*>(image.bits());
  // In pixels, not bytes, so a column can be walked by pointer steps. The image must have 32 bits
  // a pixel.
  const std::ptrdiff_t stride = image.bytesPerLine() / static_cast<int>(sizeof(QRgb));
  // Each line is copied before it is overwritten, as the sliding sum still needs the old values
  // behind the current pixel.
  std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(w, h)));
  auto pass = [&](bool horizontal) {
    const int count = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const std::ptrdiff_t step = horizontal ? 1 : stride;
    for (int i = 0; i < count; ++i) {
      QRgb* const first = horizontal ? pixels + i * stride : pixels + i;
      auto px = [&](int j) -> QRgb* { return first + j * step; };
      for (int j = 0; j < length; ++j) line[static_cast<std::size_t>(j)] = *px(j);
      int sum[4] = {0, 0, 0, 0};
      auto add = [&](int j, int sign) {
        // Pixels beyond the edge count as transparent while the divisor stays the same, so the
        // edges fade out.
        if (j < 0 || j >= length) return;
        const std::uint32_t v = line[static_cast<std::size_t>(j)];
        // The four channels can be averaged apart because the image is premultiplied; with
        // straight alpha, transparent pixels would tint the result.
        sum[0] += sign * static_cast<int>((v >> 24) & 0xff);
        sum[1] += sign * static_cast<int>((v >> 16) & 0xff);
        sum[2] += sign * static_cast<int>((v >> 8) & 0xff);
        sum[3] += sign * static_cast<int>(v & 0xff);
      };
      // The window of the first pixel: with a box of 8 it reaches from 4 before to 3 after.
      for (int j = -half; j < box - half; ++j) add(j, 1);
      for (int j = 0; j < length; ++j) {
        *px(j) = qRgba(sum[1] / box, sum[2] / box, sum[3] / box, sum[0] / box);
        // Moves the window on by one pixel: one value leaves, one enters. The cost per pixel is
        // therefore the same for any blur.
        add(j - half, -1);
        add(j + box - half, 1);
      }
    }
  };
  for (int i = 0; i < 3; ++i) {
    pass(true);
    pass(false);
  }
}

// Where a box shadow's blurred image is drawn: the box grown by the spread and the blur margin,
// moved by the offset, one pixel more on the far sides.
QRectF shadow_rect(const Bounds& b, const BoxShadow& shadow) {
  // Must agree with the image size and margin in ShadowCache::shadow(). A box 100 wide with blur 8
  // and spread 2 gives an image 121 wide (104 + 16 + 1) that starts 10 px left of the box, before
  // the offset.
  const float margin = std::ceil(shadow.blur);
  const float w = std::max(0.f, b.size.width + 2 * shadow.spread);
  const float h = std::max(0.f, b.size.height + 2 * shadow.spread);
  return QRectF(b.left() + shadow.offset.x - margin - shadow.spread,
                b.top() + shadow.offset.y - margin - shadow.spread, std::ceil(w + 2 * margin) + 1,
                std::ceil(h + 2 * margin) + 1);
}

// The bitmap fitted into `rect` and clipped to it, scaled smoothly.
void draw_bitmap(QPainter& painter, const QImage& image, const QRectF& rect,
                 const Corners<float>& radii, ObjectFit fit, float opacity) {
  // Leaves the painter with a narrower clip, another opacity and smoothing on, so the caller must
  // save and restore it or be done with it.
  QRectF target = rect;
  const qreal iw = image.width(), ih = image.height();
  if (fit != ObjectFit::Fill && iw > 0 && ih > 0) {
    const qreal sx = rect.width() / iw, sy = rect.height() / ih;
    // Cover takes the larger scale and lets the clip crop the rest: a 200x100 picture in a 100x100
    // box keeps its size and loses 50 px on each side. Otherwise the smaller scale shows it whole,
    // here as 100x50 in the middle.
    const qreal scale = fit == ObjectFit::Cover ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF size(iw * scale, ih * scale);
    target = QRectF(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2,
                    size.width(), size.height());
  }
  if (any_radius(radii)) {
    painter.setClipPath(rounded_path(rect, radii), Qt::IntersectClip);
  } else {
    painter.setClipRect(rect, Qt::IntersectClip);
  }
  painter.setOpacity(opacity);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(target, image);
}

// Serves a single paint: it holds references to the painter and the input, which must both outlive
// it. Helpers set the opacity themselves before drawing and turn antialiasing off again after
// using it.
class TreePainter {
 public:
  TreePainter(QPainter& painter, const PaintInput& input) : p_(painter), in_(input) {}

  void paint_all() {
    // The first walk leaves deferred elements out; the loop below paints them over everything
    // else.
    paint(*in_.root, 1.f, true);
    for (const Element* d : *in_.deferred) {
      float opacity = 1.f;
      // A deferred element is entered without passing through its ancestors, so their opacities
      // are gathered here.
      for (const Element* a = d->parent(); a; a = a->parent()) opacity *= effective(*a).opacity;
      p_.save();
      p_.setClipping(false);
      // False, or the element would be skipped for being deferred.
      paint(*d, opacity, false);
      p_.restore();
    }
  }

 private:
  // The style with the refinements of the current interaction laid over it. It copies the whole
  // style, so paint() asks for it only once something of the box is to be drawn.
  Style effective(const Element& e) const {
    Style s = style_of(e);
    for_each_refinement(e, *in_.interaction, [&](const Refinement& r) { refine(s, r); });
    return s;
  }

  static std::span<const BoxShadow> shadows_of(const Element& e) {
    const detail::Extras* x = extras(e);
    return x ? x->shadows : std::span<const BoxShadow>{};
  }

  // Checks run from cheap to costly: placed, visible, opacity, and only then the refined style.
  // The element's own box is drawn before the clip is set, so that clip spares its border and
  // shadows; the children follow within it.
  void paint(const Element& e, float parent_opacity, bool skip_deferred) {
    if (skip_deferred && e.kind() == ElementKind::Deferred) return;
    const detail::LayoutBox& b = box(e);
    if (!b.placed) return;  // clipped away with everything beneath it
    const Style& s = style_of(e);
    const std::span<const BoxShadow> shadows = shadows_of(e);
    const bool clips = s.overflow_x != Overflow::Visible || s.overflow_y != Overflow::Visible;
    const Bounds visible = intersect(b.bounds, b.clip);
    const bool shown = visible.size.width > 0 && visible.size.height > 0;
    // Off screen and clipping: its subtree is off screen too. Most cards of a long grid.
    if (!shown && clips && shadows.empty()) return;
    // Looks at the opacity alone, sparing the full style copy for elements that turn out
    // invisible. The last refinement that sets it wins.
    float own_opacity = s.opacity;
    for_each_refinement(e, *in_.interaction, [&](const Refinement& r) {
      if (r.opacity) own_opacity = *r.opacity;
    });
    const float opacity = parent_opacity * own_opacity;
    if (opacity <= 0.f) return;  // nothing beneath shows either: opacity multiplies down

    // A shadow can reach into view while its box is out of sight, so such an element still goes
    // through draw_box().
    if (shown || !shadows.empty()) {
      const Style refined = effective(e);
      const bool hidden = shown && background_hidden(e, refined, opacity);
      draw_box(e, refined, opacity, hidden ? Background::Hidden : Background::Shown);
      if (shown) {
        if (e.kind() == ElementKind::Text) draw_text(e, refined, opacity);
        if (e.kind() == ElementKind::Svg) draw_svg(e, opacity);
        if (e.kind() == ElementKind::Img) draw_img(e, refined, opacity);
        if (e.kind() == ElementKind::Scrollbar) draw_scrollbar(e, opacity);
        if (e.kind() == ElementKind::Input && in_.inputs) in_.inputs->paint(p_, e, opacity);
      }
    }
    if (!e.first_child()) return;

    // Clipping on one axis clips both here, as the clip is the whole padding box.
    const bool saved = clips;
    if (saved) {
      p_.save();
      const Bounds padding = inset_by(b.bounds, s.border);
      const Corners<float> radii = clamp_radii(s.radius, b.size);
      if (any_radius(radii)) {
        // Follows the inner curve of the border, so that children do not cover it at the corners.
        p_.setClipPath(rounded_path(to_rect(padding), inner_radii(radii, s.border)),
                       Qt::IntersectClip);
      } else {
        p_.setClipRect(to_rect(padding), Qt::IntersectClip);
      }
    }
    for (const Element* c = e.first_child(); c; c = c->next_sibling()) {
      // The next sibling is fetched while this one is painted: a grid's cards are far apart.
      prefetch(c->next_sibling());
      if (c->kind() == ElementKind::Anchored) {
        p_.save();
        // An anchored child leaves the clips of its ancestors but keeps their opacity; the restore
        // brings the clip back for its next sibling.
        p_.setClipping(false);
        paint(*c, opacity, skip_deferred);
        p_.restore();
      } else {
        paint(*c, opacity, skip_deferred);
      }
    }
    // Must match the save above, or the clip would carry on to the element's siblings.
    if (saved) p_.restore();
  }

  // Where a background is hidden: under an opaque border and an opaque picture that covers
  // the padding box, drawn first and at full opacity. A card's preview, once it has come, hides
  // its placeholder colour; filling it anyway would fill the grid twice over.
  bool background_hidden(const Element& e, const Style& s, float opacity) {
    // True is returned only when the fill could not be seen at any pixel; a doubtful case returns
    // false and merely costs a fill. A translucent element must keep its background, since the
    // picture would let it through.
    if (opacity < 1.f || !s.background || s.background->a <= 0) return false;
    const detail::LayoutBox& b = box(e);
    // Rounded corners would show the background in the pixels the picture's edge covers in part.
    if (any_radius(clamp_radii(s.radius, b.size))) return false;
    const Edges<float>& w = s.border;
    const bool bordered = w.top > 0 || w.right > 0 || w.bottom > 0 || w.left > 0;
    // The background also lies under the border, so a translucent border would reveal it.
    if (bordered && s.border_color.a < 1.f) return false;
    const Element* first = e.first_child();
    // Only the first child is considered, and an unplaced one will not be painted at all.
    if (!first || first->kind() != ElementKind::Img || !box(*first).placed) return false;
    const Style picture_style = effective(*first);
    if (picture_style.opacity < 1.f) return false;
    const Bounds padding = inset_by(b.bounds, w);
    const Bounds& picture = box(*first).bounds;
    // The picture may be larger than the padding box but must not fall short of it on any side.
    if (picture.left() > padding.left() || picture.top() > padding.top() ||
        picture.right() < padding.right() || picture.bottom() < padding.bottom()) {
      return false;
    }
    const ImageSource source = image_source(static_cast<const Img&>(*first).source());
    if (source.kind != ImageSource::Kind::Uri || !in_.images) return false;
    const ImageEntry* entry = in_.images->find(source);
    // Until the picture has loaded, the background is what the user sees in its place.
    if (!entry || entry->state != LoadState::Loaded) return false;
    const std::optional<DeviceBox> placed = device_box(picture);
    if (!placed) return false;
    const std::shared_ptr<const Image> image = entry->image;
    // Asks with the same box, fit and radii as draw_remote() will, so the answer holds for the
    // texture that is really drawn.
    const Texture& texture = remote_texture(*image, *placed, picture, picture_style);
    // A picture fitted with bars at its sides, or one with transparency, leaves some of the box
    // uncovered.
    return texture.offset.isNull() && texture.pixmap.size() == placed->size &&
           !texture.pixmap.hasAlphaChannel();
  }

  // Hidden leaves out the fill alone; shadows and border are drawn all the same.
  enum class Background { Shown, Hidden };

  void draw_box(const Element& e, const Style& s, float opacity,
                Background background = Background::Shown) {
    const detail::LayoutBox& b = box(e);
    const QRectF rect = to_rect(b.bounds);
    const Corners<float> radii = clamp_radii(s.radius, b.size);
    const bool rounded = any_radius(radii);
    p_.setOpacity(opacity);
    for (const BoxShadow& shadow : shadows_of(e)) {
      // The cached image is drawn at its own size, so only the corner of the rectangle is used.
      // The offset counts here and not in the cache.
      p_.drawImage(shadow_rect(b.bounds, shadow).topLeft(),
                   in_.caches->shadows.shadow(b.size, radii, shadow));
    }
    if (background == Background::Shown && s.background && s.background->a > 0) {
      if (rounded) {
        p_.setRenderHint(QPainter::Antialiasing, true);
        // Fills the border box, not just the padding box, so the background continues beneath the
        // border.
        p_.fillPath(rounded_path(rect, radii), to_qcolor(*s.background));
      } else {
        p_.fillRect(rect, to_qcolor(*s.background));
      }
    }
    const Edges<float>& w = s.border;
    if ((w.top > 0 || w.right > 0 || w.bottom > 0 || w.left > 0) && s.border_color.a > 0) {
      const QColor color = to_qcolor(s.border_color);
      if (rounded) {
        QPainterPath ring = rounded_path(rect, radii);
        ring.addPath(rounded_path(to_rect(inset_by(b.bounds, w)), inner_radii(radii, w)));
        // With the odd-even rule the area inside both outlines counts as outside, which leaves
        // just the ring between them.
        ring.setFillRule(Qt::OddEvenFill);
        p_.setRenderHint(QPainter::Antialiasing, true);
        p_.fillPath(ring, color);
      } else {
        // Top and bottom run the full width, left and right only the stretch between them.
        // Otherwise a translucent colour would be laid twice at the corners and look darker there.
        if (w.top > 0) p_.fillRect(QRectF(rect.left(), rect.top(), rect.width(), w.top), color);
        if (w.bottom > 0) {
          p_.fillRect(QRectF(rect.left(), rect.bottom() - w.bottom, rect.width(), w.bottom), color);
        }
        const qreal middle = std::max<qreal>(0, rect.height() - w.top - w.bottom);
        if (w.left > 0) p_.fillRect(QRectF(rect.left(), rect.top() + w.top, w.left, middle), color);
        if (w.right > 0) {
          p_.fillRect(QRectF(rect.right() - w.right, rect.top() + w.top, w.right, middle), color);
        }
      }
    }
    p_.setRenderHint(QPainter::Antialiasing, false);
  }

  void draw_text(const Element& e, const Style& s, float opacity) {
    const detail::LayoutBox& b = box(e);
    const auto& text = static_cast<const Text&>(e);
    // Lines break at this width, so it has to be the same content width the layout measured with.
    const float content_width = std::max(0.f, b.size.width - frame_x(s));
    // The run layout left on the box saves looking the text up by its content and style; without
    // one the text is shaped from scratch arguments.
    auto* run = static_cast<TextShaper::Run*>(b.shaped);
    const ShapedText& shaped =
        run ? in_.shaper->shape(*run, content_width)
            : in_.shaper->shape(text.content(), resolved_text(e), content_width, text.spans());
    p_.setOpacity(opacity);
    p_.setPen(to_qcolor(text_color(e, *in_.interaction)));
    const float x = b.bounds.left() + s.border.left + s.padding.left;
    const float y = b.bounds.top() + s.border.top + s.padding.top;
    const QTextLayout& layout = shaped.layout;
    for (int i = 0; i < layout.lineCount(); ++i) {
      const QTextLine line = layout.lineAt(i);
      float dx = 0;
      if (resolved_text(e).align == TextAlign::Center) {
        // Centring moves each line by half its spare width. Other alignments start at the left
        // edge of the content.
        dx = (content_width - static_cast<float>(line.naturalTextWidth())) / 2;
      }
      line.draw(&p_, QPointF(x + dx, y));
    }
  }

  QSize device_size(const Bounds& b) const {
    const qreal ratio = p_.device() ? p_.device()->devicePixelRatioF() : 1.0;
    // At least one pixel each way, so that a tiny box still asks for an image that can exist.
    return QSize(std::max(1, static_cast<int>(std::lround(b.size.width * ratio))),
                 std::max(1, static_cast<int>(std::lround(b.size.height * ratio))));
  }

  void draw_svg(const Element& e, float opacity) {
    const detail::LayoutBox& b = box(e);
    const auto& svg = static_cast<const Svg&>(e);
    // Rasterised in device pixels to stay sharp: a 16 px icon on a display with ratio 2 is drawn
    // from a 32x32 image.
    const QImage* image =
        in_.caches->assets.svg(in_.assets, std::string(svg.path()), device_size(b.bounds));
    if (!image) return;
    p_.setOpacity(opacity);
    p_.drawImage(to_rect(b.bounds), *image);
  }

  void draw_img(const Element& e, const Style& s, float opacity) {
    const detail::LayoutBox& b = box(e);
    const auto& img = static_cast<const Img&>(e);
    const ImageSource source = image_source(img.source());
    // Two routes: a URI is looked up in the image cache and drawn only once loaded, anything else
    // is taken as an asset path and read on the spot.
    if (source.kind == ImageSource::Kind::Uri) {
      const ImageEntry* entry = in_.images ? in_.images->find(source) : nullptr;
      const bool loaded = entry && entry->state == LoadState::Loaded;
      if (in_.tally) ++(loaded ? in_.tally->remote_images_drawn : in_.tally->remote_images_missing);
      if (!loaded) return;
      // A copy: noting the box may start a larger decode, which replaces the entry's image.
      const std::shared_ptr<const Image> remote = entry->image;
      draw_remote(source, *remote, b.bounds, s, opacity);
      return;
    }
    const std::string path(img.source());
    const QRectF rect = to_rect(b.bounds);
    const Corners<float> radii = clamp_radii(s.radius, b.size);
    const QTransform& world = p_.worldTransform();
    // The prepared copies fit only an opaque, square-cornered box under a painter that merely
    // moves. Anything else is drawn from the whole bitmap, scaled on each paint.
    if (any_radius(radii) || opacity < 1.f || world.type() > QTransform::TxTranslate) {
      const QImage* image = in_.caches->assets.bitmap(in_.assets, path);
      if (!image || image->isNull()) return;
      p_.save();
      draw_bitmap(p_, *image, rect, radii, s.object_fit, opacity);
      p_.restore();
      return;
    }
    // Scaled into its box once for each place in the device's pixel grid (once per window size
    // for the sign-in background), then copied 1:1: the same pixels as scaling on every paint.
    // A picture decoded ahead for the box comes scaled already.
    const qreal ratio = p_.device() ? p_.device()->devicePixelRatioF() : 1.0;
    // The painter's move is included, because the copy depends on where the box falls within a
    // device pixel.
    const ScaledBitmapPlace place =
        scaled_bitmap_place(QPointF(rect.left() + world.dx(), rect.top() + world.dy()), rect.size(),
                            ratio, s.object_fit);
    if (place.pixels.isEmpty()) return;
    int scaled = 0;
    const QImage* image = in_.caches->assets.scaled_bitmap(in_.assets, path, place.key,
                                                           in_.tally ? &scaled : nullptr);
    if (in_.tally) in_.tally->bitmaps_scaled += scaled;
    if (!image) return;
    // Translucent pictures took the route above, so full opacity is right here.
    p_.setOpacity(1);
    p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Back from device pixels to the painter's units: pixel 21 at ratio 2 under a move of 3 is
    // drawn at 7.5, which lands on pixel 21 again.
    p_.drawImage(
        QPointF(place.pixels.left() / ratio - world.dx(), place.pixels.top() / ratio - world.dy()),
        *image);
  }

  // Where a remote image's box lies in whole device pixels.
  struct DeviceBox {
    QPoint top_left;
    QSize size;
    qreal ratio = 1;
    qreal dx = 0, dy = 0;  // the painter's move, where it only moves
    // False where the painter scales or turns; dx and dy then stay 0 and the box is rounded in the
    // painter's own units.
    bool moves_only = true;
  };

  std::optional<DeviceBox> device_box(const Bounds& bounds) const {
    DeviceBox out;
    out.ratio = p_.device() ? p_.device()->devicePixelRatioF() : 1.0;
    const QTransform& world = p_.worldTransform();
    // Device pixels are whole where the painter only moves; a scaled painter scales the box.
    out.moves_only = world.type() <= QTransform::TxTranslate;
    out.dx = out.moves_only ? world.dx() : 0;
    out.dy = out.moves_only ? world.dy() : 0;
    // Each edge rounded on its own, so that boxes which meet still meet.
    auto snap = [ratio = out.ratio](qreal at) { return static_cast<int>(std::lround(at * ratio)); };
    // At ratio 1.5, boxes from 0 to 10.3 and 10.3 to 20.6 become pixels 0 to 15 and 15 to 31.
    // Rounding position and width apart could leave a gap or an overlap between them.
    const int left = snap(bounds.left() + out.dx), right = snap(bounds.right() + out.dx);
    const int top = snap(bounds.top() + out.dy), bottom = snap(bounds.bottom() + out.dy);
    // A box too thin to reach one whole pixel has nothing to draw.
    if (right <= left || bottom <= top) return std::nullopt;
    out.top_left = QPoint(left, top);
    out.size = QSize(right - left, bottom - top);
    return out;
  }

  const Texture& remote_texture(const Image& image, const DeviceBox& placed, const Bounds& bounds,
                                const Style& s) {
    const Corners<float> radii = clamp_radii(s.radius, bounds.size);
    // The texture is made in device pixels, so the radii are scaled like the box.
    const auto device = [ratio = placed.ratio](float r) { return static_cast<float>(r * ratio); };
    const Corners<float> device_radii{device(radii.top_left), device(radii.top_right),
                                      device(radii.bottom_right), device(radii.bottom_left)};
    return in_.images->texture(
        image, TextureShape{.box = placed.size, .fit = s.object_fit, .radii = device_radii});
  }

  // A remote image comes from the cache's texture for its box in whole device pixels, drawn
  // 1:1: no scaling and no clip of its own (the texture lies inside the box, corners cut).
  void draw_remote(const ImageSource& source, const Image& image, const Bounds& bounds,
                   const Style& s, float opacity) {
    const std::optional<DeviceBox> placed = device_box(bounds);
    if (!placed) return;
    // Tells the cache how large the picture is shown, in device pixels. This may replace the
    // entry's image, so `image` must be kept alive by the caller.
    in_.images->note_box(source, placed->size, s.object_fit);
    const qreal ratio = placed->ratio, dx = placed->dx, dy = placed->dy;
    const bool moves_only = placed->moves_only;
    const Texture& texture = remote_texture(image, *placed, bounds, s);
    const QPixmap& pixmap = texture.pixmap;
    p_.setOpacity(opacity);
    // The texture's offset is added in device pixels, before the division by the ratio; the
    // painter's move is taken off because the painter adds it again.
    const QPointF at((placed->top_left.x() + texture.offset.x()) / ratio - dx,
                     (placed->top_left.y() + texture.offset.y()) / ratio - dy);
    // With one device pixel to a unit, the pixmap can be copied as it is.
    if (ratio == 1 && moves_only) {
      p_.drawPixmap(at, pixmap);
      return;
    }
    p_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The target size is given in the painter's units: a texture 300 px wide at ratio 1.5 fills
    // 200.
    p_.drawPixmap(QRectF(at, QSizeF(pixmap.width() / ratio, pixmap.height() / ratio)), pixmap,
                  QRectF(pixmap.rect()));
    p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  }

  // The kit's scrollbar: a thumb in the right edge of the area, only when it can scroll.
  void draw_scrollbar(const Element& e, float opacity) {
    const auto& bar = static_cast<const Scrollbar&>(e);
    const ScrollHandle& handle = bar.handle();
    const float max = handle.max_offset().height;
    // Nothing to scroll, and a division by zero further down if it went on.
    if (max <= 0) return;
    const Bounds& b = box(e).bounds;
    const float track = b.size.height;
    // The thumb is to the track as the visible part is to the whole. A track of 400 with 1200 to
    // scroll gives 400 * 400 / 1600 = 100; the minimum of 24 keeps it easy to grab in long
    // content.
    const float thumb = std::max(24.f, track * track / (track + max));
    // Offsets are negative once scrolled: in that example an offset of -600 is half way, so the
    // thumb starts at half of the 300 px left over, at 150.
    const float at = b.top() + (track - thumb) * (-handle.offset().y / max);
    p_.setOpacity(opacity);
    p_.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(b.left() + 2, at + 2, b.size.width - 4, thumb - 4), 2, 2);
    p_.fillPath(path, QColor(128, 128, 128, 140));
    p_.setRenderHint(QPainter::Antialiasing, false);
  }

  QPainter& p_;
  const PaintInput& in_;
};

// What painting the tree can touch, by the painter's rules: unplaced and unseen elements are
// left out, overflow clips to the padding box, anchored and deferred elements leave the clips.
class ExtentWalker {
 public:
  // Meant for one call per object, since the area only grows. The root's bounds count whether or
  // not it was placed.
  Bounds extent(const Element& root, const std::vector<const Element*>& deferred) {
    add(box(root).bounds, std::nullopt);
    walk(root, std::nullopt, true);
    for (const Element* d : deferred) walk(*d, std::nullopt, false);
    return Bounds{{static_cast<float>(area_.left()), static_cast<float>(area_.top())},
                  {static_cast<float>(area_.width()), static_cast<float>(area_.height())}};
  }

 private:
  void add(const QRectF& rect, const std::optional<QRectF>& clip) {
    const QRectF r = clip ? rect.intersected(*clip) : rect;
    // Empty rectangles are dropped, so one clipped away entirely cannot pull the area towards its
    // position.
    if (!r.isEmpty()) area_ = area_.isNull() ? r : area_.united(r);
  }
  void add(const Bounds& b, const std::optional<QRectF>& clip) { add(to_rect(b), clip); }

  // Opacity is not looked at, so the extent may take in elements that are too transparent to be
  // painted. It may be larger than what is drawn on that account.
  void walk(const Element& e, const std::optional<QRectF>& clip, bool skip_deferred) {
    if (skip_deferred && e.kind() == ElementKind::Deferred) return;
    const detail::LayoutBox& b = box(e);
    if (!b.placed) return;
    const Style& s = style_of(e);
    const detail::Extras* x = extras(e);
    const std::span<const BoxShadow> shadows = x ? x->shadows : std::span<const BoxShadow>{};
    const bool clips = s.overflow_x != Overflow::Visible || s.overflow_y != Overflow::Visible;
    const Bounds visible = intersect(b.bounds, b.clip);
    const bool shown = visible.size.width > 0 && visible.size.height > 0;
    if (!shown && clips && shadows.empty()) return;
    for (const BoxShadow& shadow : shadows) add(shadow_rect(b.bounds, shadow), clip);
    if (shown) add(b.bounds, clip);

    std::optional<QRectF> inner = clip;
    if (clips) {
      const QRectF padding = to_rect(inset_by(b.bounds, s.border));
      // A plain rectangle even where the painter clips to rounded corners; it encloses the rounded
      // shape, so nothing is lost.
      inner = clip ? clip->intersected(padding) : padding;
    }
    for (const Element* c = e.first_child(); c; c = c->next_sibling()) {
      // An anchored child starts again without a clip, as in the painter.
      walk(*c, c->kind() == ElementKind::Anchored ? std::nullopt : inner, skip_deferred);
    }
  }

  QRectF area_;
};

}  // namespace

Bounds paint_extent(const Element& root, const std::vector<const Element*>& deferred) {
  return ExtentWalker().extent(root, deferred);
}

const QImage& ShadowCache::shadow(Size size, const Corners<float>& radii, const BoxShadow& shadow) {
  char key[256];
  // The offset is not part of the key, so shadows that differ only in it share one image. Whatever
  // else changes the pixels must be in the key.
  std::snprintf(key, sizeof key, "%g %g %g %g %g %g %g %g %g %g %g %g %g", size.width, size.height,
                radii.top_left, radii.top_right, radii.bottom_right, radii.bottom_left, shadow.blur,
                shadow.spread, shadow.color.r, shadow.color.g, shadow.color.b, shadow.color.a, 0.0);
  auto it = images_.find(key);
  if (it != images_.end()) return it->second;
  // Drops every image at once when the cache has grown large, which ends references handed out
  // earlier; the caller has to draw with one before asking for the next.
  if (images_.size() > 512) images_.clear();

  const float margin = std::ceil(shadow.blur);
  const float w = std::max(0.f, size.width + 2 * shadow.spread);
  const float h = std::max(0.f, size.height + 2 * shadow.spread);
  // A transparent margin on all sides gives the blur room to spread into.
  QImage image(static_cast<int>(std::ceil(w + 2 * margin)) + 1,
               static_cast<int>(std::ceil(h + 2 * margin)) + 1,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The painter has its own scope so that it is finished before blur() writes to the pixels
    // directly.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    Corners<float> grown = radii;
    for (float* r : {&grown.top_left, &grown.top_right, &grown.bottom_right, &grown.bottom_left}) {
      // Rounded corners grow or shrink with the spread, while sharp ones stay sharp.
      if (*r > 0) *r = std::max(0.f, *r + shadow.spread);
    }
    painter.fillPath(rounded_path(QRectF(margin, margin, w, h), clamp_radii(grown, {w, h})),
                     to_qcolor(shadow.color));
  }
  blur(image, shadow.blur);
  return images_.emplace(key, std::move(image)).first->second;
}

// Drawn by the SVG library, linked: through Qt's image plugin, the first SVG drawn loaded the
// plugins on the UI thread, between the first paint and the first screen of icons.
const QImage* AssetCache::svg(const AssetSource* source, const std::string& path,
                              QSize device_size) {
  // The size is part of the key, so an icon shown at two sizes is rasterised for each.
  const std::string key =
      path + "@" + std::to_string(device_size.width()) + "x" + std::to_string(device_size.height());
  auto it = svg_images_.find(key);
  if (it == svg_images_.end()) {
    QImage image;
    if (const auto bytes = source ? source->load(path) : std::nullopt) {
      // The array borrows the bytes without copying, so they must live until the rendering is
      // done; the enclosing if keeps them.
      QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes->data()),
                                                static_cast<qsizetype>(bytes->size()));
      QSvgRenderer renderer(data);
      if (renderer.isValid() && !device_size.isEmpty()) {
        image = QImage(device_size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
      }
    }
    // A failed load is stored too, as a null image, so a missing or broken file is not read again
    // on the next paint.
    it = svg_images_.emplace(key, std::move(image)).first;
  }
  return it->second.isNull() ? nullptr : &it->second;
}

ScaledBitmapPlace scaled_bitmap_place(QPointF at, QSizeF box, qreal ratio, ObjectFit fit) {
  // A box 20 wide at 10.25 with ratio 2 covers 20.5 to 60.5 in device pixels. The aligned
  // rectangle is 20 to 61, so 41 pixels with an offset of 0.5. As the key holds just that fraction
  // and not the position, moving by whole pixels finds the same copy.
  const QRectF device_rect(at.x() * ratio, at.y() * ratio, box.width() * ratio,
                           box.height() * ratio);
  const QRect pixels = device_rect.toAlignedRect();
  return ScaledBitmapPlace{
      .pixels = pixels,
      .key = ScaledBitmapKey{.device_size = pixels.size(),
                             .box = box,
                             .offset = device_rect.topLeft() - QPointF(pixels.topLeft()),
                             .ratio = ratio,
                             .fit = fit}};
}

QImage scale_bitmap(const QImage& bitmap, const ScaledBitmapKey& key) {
  QImage image = image_in_large_pages(key.device_size, QImage::Format_ARGB32_Premultiplied);
  // Set before the painter is made, so that it works in the box's units rather than in pixels.
  image.setDevicePixelRatio(key.ratio);
  // The edge pixels and any bars beside a fitted picture are not fully covered, and must be
  // transparent.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // The box at the same place within a device pixel as on the device.
  painter.translate(key.offset.x() / key.ratio, key.offset.y() / key.ratio);
  draw_bitmap(painter, bitmap, QRectF(QPointF(), key.box), {}, key.fit, 1.f);
  return image;
}

const QImage* AssetCache::scaled_bitmap(const AssetSource* source, const std::string& path,
                                        const ScaledBitmapKey& key, int* scaled) {
  // Comes before the search, so that a picture already scaled ahead for this box is found there.
  take_ahead(source, path);
  if (auto it = scaled_bitmaps_.find(path); it != scaled_bitmaps_.end()) {
    for (const ScaledBitmap& kept : it->second) {
      if (kept.key == key) return &kept.image;
    }
  }
  const QImage* whole = bitmap(source, path);
  // Loading may have failed: bitmap() then hands back a null image rather than a null pointer.
  if (!whole || whole->isNull()) return nullptr;
  // Counts the scaling done here; copies found or scaled ahead do not add to it.
  if (scaled) ++*scaled;
  return &keep_scaled(path, key, scale_bitmap(*whole, key));
}

const QImage& AssetCache::keep_scaled(const std::string& path, const ScaledBitmapKey& key,
                                      QImage image) {
  std::vector<ScaledBitmap>& scaled = scaled_bitmaps_[path];
  // A few places a path: a resized window leaves its old sizes behind.
  if (scaled.size() >= 4) scaled.erase(scaled.begin());
  scaled.push_back(ScaledBitmap{key, std::move(image)});
  return scaled.back().image;
}

// A picture decoded ahead goes where the paint looks for it: the whole bitmap among the
// bitmaps, one scaled for a box among the scaled ones. Asked once a path.
void AssetCache::take_ahead(const AssetSource* source, const std::string& path) {
  // The path is marked as asked even when nothing was ready, so a later call goes straight on to
  // loading.
  if (!asked_ahead_.insert(path).second) return;
  std::optional<BitmapAhead> ahead = detail::take_bitmap_decoded_ahead(source, path);
  if (!ahead || ahead->picture.isNull()) return;
  if (ahead->scaled_for) {
    keep_scaled(path, *ahead->scaled_for, std::move(ahead->picture));
  } else {
    // An entry already there is kept, as emplace does not overwrite.
    bitmaps_.emplace(path, std::move(ahead->picture));
  }
}

const QImage* AssetCache::bitmap(const AssetSource* source, const std::string& path) {
  take_ahead(source, path);
  // Also finds earlier failures, stored as null images: a path is loaded once, and callers have to
  // test isNull() before they draw.
  if (auto it = bitmaps_.find(path); it != bitmaps_.end()) return &it->second;
  QImage image;
  if (source) {
    if (auto bytes = source->load(path)) {
      image = BytesImageReader(*bytes).reader().read();
    }
  }
  return &bitmaps_.emplace(path, std::move(image)).first->second;
}

void paint_tree(QPainter& painter, const PaintInput& input) {
  // Without a tree there is nothing to paint, and the painter is left as it was.
  if (!input.root) return;
  TreePainter(painter, input).paint_all();
}

}  // namespace uikit
