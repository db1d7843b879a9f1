/*
 * Builds the modal dialog for making, editing or deleting a collection. render_collection_dialog
 * takes the kind from the open dialog, picks the title, the body and the footer's buttons by it,
 * and stacks the three parts in a centred box. The buttons only send messages: Cancel closes, the
 * confirming button submits, and Delete in the edit dialog leads to the delete dialog, which asks
 * first.
 */
#include "lumora/app/ui/dialogs/collection_dialog.hpp"

#include <algorithm>
#include <string>

#include "lumora/app/ui/widgets/widgets.hpp"
#include "lumora/core/state/library.hpp"
#include "uikit/window.hpp"

namespace lumora::ui {

using app::CollectionDialogKind;
using app::Lumora;
using app::Send;
using uikit::Cx;
using uikit::Div;
using uikit::hex;

namespace {

// The view covers a whole literal, so data() ends in a null character; build_delete_question
// relies on that where it adds data() to a std::string.
constexpr std::string_view no_break_space = "\u00a0";

// Serves the new and the edit dialog alike. The input belongs to the view's controls and is only
// placed here, so rebuilding the row does not make a new one.
Div& build_name_row(Cx& cx, const Lumora& view, const ThemePalette& palette) {
  Div& name_box = cx.div()
                      .ml(15)
                      .size(274, 22)
                      .pl(10)
                      .flex_row()
                      .items_center()
                      .rounded(4)
                      .bg(palette.dialog_input_background)
                      .text_color(palette.dialog_input_text)
                      .child(cx.input_view(view.controls.collection_name_input));
  return cx.div()
      .p(25)
      .flex_row()
      .items_center()
      .bg(palette.dialog_body_background)
      .child(build_icon(cx, themed_icon_path(palette, "collection-normal"), 16, 13))
      .child(name_box);
}

// Room kept free above and below the dialog, so that its shadow shows.
constexpr float modal_margin = 20;
// Must match the height of 42 that render_collection_dialog gives both header and footer: these 84
// are taken off the room left for the question.
constexpr float modal_bars = 42 + 42;  // header and footer
constexpr float question_min_height = 82;

Div& build_delete_question(Cx& cx, const Lumora& view, std::uint64_t collection_id,
                           const ThemePalette& palette) {
  // A collection that is gone leaves the two no-break spaces with nothing between them.
  std::string title;
  if (auto collection = find_collection(view.core.state, collection_id)) title = collection->title;
  const std::string before = std::string("Are you sure you want delete") + no_break_space.data();
  const std::string after = std::string(no_break_space) + "collection and all of its contents?";
  // One paragraph: a line breaks only where the width runs out, never before a space.
  uikit::Text& question =
      cx.text_runs({{before}, {title, 700, palette.dialog_title_text}, {after}}).id("question");
  // It grows with its lines, the padding below the last kept; a question taller than the
  // window leaves room for scrolls, so the dialog never leaves the window.
  const uikit::ScrollHandle& scroll = view.controls.dialog_scroll_handle;
  // In a viewport 600 high this gives 600 - 40 - 84 = 476. At 180 it gives 56, and the max below
  // raises that to 82, so the greatest height never falls under the least.
  const float room = cx.window().viewport().height - 2 * modal_margin - modal_bars;
  return cx.div()
      .id("delete-question")
      .min_h(question_min_height)
      .max_h(std::max(room, question_min_height))
      .p(22)
      .overflow_y_scroll()
      .track_scroll(scroll)
      .bg(palette.dialog_body_background)
      .text_color(palette.dialog_text)
      .child(cx.scrollbar(scroll))
      .child(question);
}

}  // namespace

std::string_view collection_dialog_title(CollectionDialogKind kind) {
  switch (kind) {
    case CollectionDialogKind::NewCollection:
      return "NEW COLLECTION";
    case CollectionDialogKind::EditCollection:
      return "EDIT COLLECTION";
    case CollectionDialogKind::DeleteCollection:
      return "DELETE COLLECTION";
  }
  // Reached only when kind holds none of the values listed above; the title is then empty.
  return "";
}

// Gives the button its look only: the caller must add the click handler, or a click does nothing.
Div& build_modal_button(Cx& cx, uikit::ElementId id, std::string_view label, uikit::Rgba background,
                        uikit::Rgba hover_background, uikit::Rgba label_color) {
  Div& button = cx.div()
                    .id(id)
                    .size(76, 22)
                    .flex_row()
                    .items_center()
                    .justify_center()
                    .rounded(4)
                    .bg(background)
                    .text_color(label_color)
                    .text_size(13)
                    .child(cx.text(label));
  return apply_hover_bg_color(button, hover_background);
}

Div& render_collection_dialog(Cx& cx, const Lumora& view, const ThemePalette& palette) {
  const Send& root = view.controls.send;
  // Precondition: popups.collection_dialog holds a dialog, as it is dereferenced here with no
  // check. The copy keeps kind and id steady through the build.
  const app::CollectionDialog dialog = *view.popups.collection_dialog;
  Div& cancel = build_modal_button(cx, "cancel", "Cancel", palette.secondary_button,
                                   palette.control_hover_background, palette.secondary_button_text)
                    .on_click(send_on_click(root, app::msg::CloseCollectionDialog{}));
  // One message confirms all three kinds; it is given neither the kind nor the id here.
  auto confirm = send_on_click(root, app::msg::SubmitCollectionDialog{});

  Div& body = dialog.kind == CollectionDialogKind::DeleteCollection
                  ? build_delete_question(cx, view, dialog.collection_id, palette)
                  : build_name_row(cx, view, palette);

  Div& footer = cx.div()
                    .h(42)
                    .px(10)
                    .flex_row()
                    .items_center()
                    .gap(5)
                    .rounded_corners({0, 0, 4, 4})
                    .bg(palette.dialog_header_background);
  switch (dialog.kind) {
    case CollectionDialogKind::NewCollection:
      footer.justify_end().child(cancel).child(
          build_modal_button(cx, "ok", "Create", palette.primary_button,
                             palette.primary_button_hover, white)
              .on_click(confirm));
      break;
    case CollectionDialogKind::EditCollection: {
      const std::uint64_t id = dialog.collection_id;
      // Delete opens the delete dialog for the same id, so nothing is deleted from this one. The
      // growing spacer after it keeps Delete at the left and pushes Cancel and Save to the right.
      footer
          .child(build_modal_button(cx, "delete", "Delete", palette.danger_button,
                                    palette.danger_button_hover, white)
                     .on_click(send_on_click(
                         root,
                         app::msg::OpenCollectionDialog{
                             .kind = CollectionDialogKind::DeleteCollection, .collection_id = id})))
          .child(cx.div().grow())
          .child(cancel)
          .child(build_modal_button(cx, "ok", "Save", palette.primary_button,
                                    palette.primary_button_hover, white)
                     .on_click(confirm));
      break;
    }
    case CollectionDialogKind::DeleteCollection:
      footer.justify_end().child(cancel).child(
          build_modal_button(cx, "delete", "Delete", palette.danger_button,
                             palette.danger_button_hover, white)
              .on_click(confirm));
      break;
  }

  Div& header = cx.div()
                    .h(42)
                    .flex_row()
                    .items_center()
                    .justify_center()
                    .bg(palette.dialog_header_background)
                    .text_color(palette.dialog_header_text)
                    .text_size(11)
                    .font_weight(700)
                    .child(cx.text(collection_dialog_title(dialog.kind)));
  // The header sets no corner radius of its own; overflow_hidden cuts it to the modal's radius of
  // 4.
  Div& modal = cx.div()
                   .id("modal")
                   .w(340)
                   .rounded(4)
                   .overflow_hidden()
                   .shadow({uikit::BoxShadow{{0, 10}, 15, -3, hex(0x000000, 0.1f)},
                            uikit::BoxShadow{{0, 4}, 6, -4, hex(0x000000, 0.1f)}})
                   .child(header)
                   .child(body)
                   .child(footer);
  // Fills its parent and occludes what lies beneath, so presses beside the modal do not reach the
  // views behind. It has no click handler either, so such a press does not close the dialog.
  return cx.div()
      .id("modal-fade")
      .absolute()
      .inset(0)
      .flex_row()
      .items_center()
      .justify_center()
      .occlude()
      .child(modal);
}

}  // namespace lumora::ui
