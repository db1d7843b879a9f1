#pragma once

// The quit, which every road out of the program ends with. The process ends without waiting
// for running jobs, so the photo downloads are stopped and what they moved into place is
// recorded, and what is pending is written first: the writes and keyring calls running
// are waited for, bounded in all (a Log Out's marker is written before its clear, so a Log Out
// the keyring has not confirmed stays for the next start), and the newest waiting settings and
// ledger are written, then the metadata files of the photos recorded are waited for. A write
// still running at the bound keeps its file to itself: two writers never share its temporary
// file. Each of these writes fails on its own, with one line, and the quit comes all the same.

#include <chrono>

namespace lumora::app {

struct Lumora;

// How long quitting waits, in all, for the writes and keyring calls still running.
inline constexpr std::chrono::seconds quit_wait{2};

// UI thread; ends with the application's quit.
void quit_program(Lumora& view);

}  // namespace lumora::app
