#pragma once

// Every message the user sees goes through show_toast: shown for 1.5 s, then fading for 0.2 s,
// then gone, each toast on its own UI timer whatever happens meanwhile.

#include <chrono>
#include <cstdint>
#include <string>

#include "lumora/app/app/lumora.hpp"

namespace lumora::app {

inline constexpr std::chrono::milliseconds toast_shown_for{1500};
inline constexpr std::chrono::milliseconds toast_fades_for{200};

// UI thread: appends a toast with the next id, starts its expiry and re-renders.
void show_toast(Lumora& view, std::string message);

// The toast's two timed steps through the view's hand-back: fading after 1.5 s, removed 0.2 s
// later. A view that is gone by then is left alone.
void expire_toast(std::uint64_t toast_id, const HandBack<Lumora>& hand_back);

// The two updates of expire_toast; both re-render, also when no toast has that id.
void mark_toast_fading(Lumora& view, std::uint64_t toast_id);
void remove_toast(Lumora& view, std::uint64_t toast_id);

}  // namespace lumora::app
