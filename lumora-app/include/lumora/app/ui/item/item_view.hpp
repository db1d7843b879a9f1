#pragma once

// The item view: one opened photo large, with its action bar along the top, the tag strip and
// the details bar along the bottom. Besides building the tree, each render keeps the photo's
// image URLs (releasing those it loaded for the photo shown before) and asks for the palette of a
// newly shown photo in the background.

#include "lumora/api/client/records.hpp"
#include "lumora/app/app/application.hpp"
#include "lumora/app/app/lumora.hpp"
#include "uikit/cx.hpp"
#include "uikit/element.hpp"

namespace lumora::ui {

// "item-show" for the opened photo; an empty element, and no change, without one. `app` must
// outlive the window (the listeners keep it).
uikit::Element& render_item_view(uikit::Cx& cx, app::Lumora& view, app::Application& app);

// The photo's full_url, preview_url and the author's photo_url (when there is one) become
// `opened_item_image_urls` and join `band_image_urls`; those the band lacked until then are
// the view's own (`opened_item_own_urls`). Own URLs that the new list lacks leave the band and
// are released; the grid's stay. The same list again changes nothing.
void track_opened_item_images(app::Lumora& view, const Item& item);

// For a photo the palette does not belong to: the palette becomes that photo's (and empty),
// and its preview's colours are fetched in the background. Its own photo again asks nothing.
void request_opened_item_palette(app::Lumora& view, const Item& item);

}  // namespace lumora::ui
