#pragma once

// The release check of every start, with or without a stored token.

#include "lumora/app/app/lumora.hpp"
#include "lumora/core/updates/release_check.hpp"

namespace lumora::app {

// Starts the check with a clone of the view's client; returns at once. A failed check, no
// newer release and an abnormal end are silent; an offer goes to offer_update.
void check_for_update(Lumora& view);

// UI thread: a newer release is there.
void offer_update(Lumora& view, UpdateOffer offer);

}  // namespace lumora::app
