/*
 * Draws the bar along the bottom of an opened photo: author and source at the left, credit,
 * primary colour and licence at the right. build_item_details_bar asks for each part in turn and
 * leaves out those for which the photo or the state has no data; "COPY CREDIT" is there for every
 * photo. The small builders above it make one part each, and clicks leave as messages.
 */
#include "lumora/app/ui/item/item_details.hpp"

#include <optional>
#include <string>
#include <utility>

#include "lumora/api/text/text.hpp"
#include "lumora/app/ui/widgets/widgets.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/state/library.hpp"
#include "uikit/color.hpp"
#include "uikit/style.hpp"

namespace lumora::ui {

using app::Send;
using uikit::Cx;
using uikit::Div;

namespace {

constexpr uikit::Rgba label_text = uikit::hex(0x7e8289);

// The bar's small bold labels: "COPY CREDIT", the primary colour and the licence.
Div& build_label(Cx& cx, std::string_view id) {
  return cx.div().id(std::string(id)).text_size(10).font_weight(700).text_color(label_text);
}

// A link the service gave, opened only when it is there (and is a web link).
auto open_link_on_click(const Send& send, std::optional<std::string> url) {
  // The url is moved into the handler, so it outlives the author or source record it came from.
  // Without one, the element looks the same and a click does nothing.
  return [send, url = std::move(url)](const uikit::ClickEvent&, uikit::EventCx&) {
    if (url) send(app::msg::OpenWebLink{*url});
  };
}

Div& build_author(Cx& cx, const Author& author, const ThemePalette& palette, const Send& send) {
  uikit::Element* avatar = nullptr;
  if (author.photo_url) {
    // Nothing stands in while it loads or when it fails; the box keeps the name in place.
    avatar = &cx.img(*author.photo_url).size(24, 24).rounded(9999).fit(uikit::ObjectFit::Contain);
  } else {
    // With no photo address a plain disc of the same 24 by 24 size is drawn, so names start at the
    // same place for every author.
    avatar = &cx.div().size(24, 24).rounded(9999).bg(palette.image_placeholder_background);
  }
  Div& name = cx.div().pl(12).text_color(palette.detail_text);
  // The group name here must match the one given to the row below: it lets the name take its hover
  // colour when the pointer is anywhere on the row, the avatar included.
  apply_group_hover_text(name, "author", palette);
  // An author without a name still gets a row, with the avatar alone to click.
  name.child(cx.text(author.name.value_or("")));
  return cx.div()
      .id("author")
      .group("author")
      .flex_row()
      .items_center()
      .on_click(open_link_on_click(send, author.page_url))
      .child(avatar)
      .child(name);
}

Div& build_source_link(Cx& cx, const Source& source, const ThemePalette& palette,
                       const Send& send) {
  Div& title = cx.div();
  // Tied to the row's group name as in build_author, so hovering the icon colours the title too.
  apply_group_hover_text(title, "source-link", palette);
  title.child(cx.text(source.title));
  return cx.div()
      .id("source-link")
      .group("source-link")
      .flex_row()
      .items_center()
      .gap(8)
      .text_color(palette.detail_text)
      .on_click(open_link_on_click(send, source.url))
      .child(build_icon(cx, themed_icon_path(palette, "source-normal"), 16, 13))
      .child(title);
}

Div& build_primary_color(Cx& cx, const std::string& color_name) {
  // The colours are picked by the name as the photo has it; upper case is for the label only.
  const SwatchColors swatch = pick_swatch_colors(color_name);
  return build_label(cx, "primary-color")
      .flex_row()
      .items_center()
      .gap(7)
      .child(
          cx.div().size(10, 10).rounded(9999).bg(swatch.fill).border(1).border_color(swatch.border))
      .child(cx.text(text::to_upper(color_name)));
}

}  // namespace

Div& build_item_details_bar(Cx& cx, const std::shared_ptr<const Item>& item, const AppState& state,
                            const ThemePalette& palette, const Send& send) {
  Div& left = cx.div().flex_row().items_center().gap(15).ml(15);
  if (item->author) left.child(build_author(cx, *item->author, palette, send));
  // The source comes from the state, not from the photo itself, and the link is left out when none
  // is found. The local copy need only last for this build, since the click handler takes its own
  // url.
  if (const std::optional<Source> source = find_item_source(state, *item)) {
    left.child(build_source_link(cx, *source, palette, send));
  }

  Div& copy_credit = build_label(cx, "copy-credit");
  apply_hover_grey_text(copy_credit)
      .on_click(send_on_click(send, app::msg::CopyCredit{*item}))
      .child(cx.text("COPY CREDIT"));
  Div& right = cx.div().flex_row().items_center().gap(22).mr(22).child(copy_credit);
  // A missing name and an empty one are treated alike; otherwise an empty name would leave a
  // swatch without a word beside it.
  if (item->primary_color && !item->primary_color->empty()) {
    right.child(build_primary_color(cx, *item->primary_color));
  }
  // A licence without a label gets no entry. The click sends the licence's id, not the label.
  if (const std::optional<std::string> label = license_label(item->license_id)) {
    Div& license = build_label(cx, "license");
    apply_hover_grey_text(license)
        .on_click(send_on_click(send, app::msg::OpenLicensePage{item->license_id}))
        .child(cx.text(*label));
    right.child(license);
  }

  // Both groups are added even when the left one is empty, so the right one keeps to the right
  // edge.
  return cx.div()
      .absolute()
      .left(0)
      .right(0)
      .bottom(0)
      .h(45)
      .flex_row()
      .items_center()
      .justify_between()
      .bg(palette.license_bar_background)
      .child(left)
      .child(right);
}

}  // namespace lumora::ui
