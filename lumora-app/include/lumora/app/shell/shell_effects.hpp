#pragma once

// What an update asks the world to do, as data: the core's own `Effects` record, toasts, timers
// and every job, in the order they were asked for. The executor (executor.hpp) carries them
// out; tests compare them whole, as the core's tests compare `Effects`.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/core/records/entry.hpp"
#include "lumora/core/records/item_helpers.hpp"
#include "lumora/core/settings/settings.hpp"
#include "lumora/core/state/effects.hpp"
#include "lumora/core/updates/version.hpp"
#include "lumora/app/shell/msg.hpp"
#include "uikit/geometry.hpp"
#include "uikit/menu.hpp"
#include "uikit/platform.hpp"

namespace lumora::app {

enum class ShellOpenKind { File, Reveal, Folder, Share };
// The context menu's entries, without their actions (the menu is built when it is shown).
enum class MenuKind { App, Item, FavoriteItem };

namespace step {

struct Toast {
  std::string text{};
  bool operator==(const Toast&) const = default;
};
// A timer: `msg` is sent after `delay` on the window's clock, unless the view is gone by then.
struct After {
  std::chrono::milliseconds delay{};
  Msg msg;
  bool operator==(const After&) const = default;
};
struct Focus {
  FocusTarget target = FocusTarget::Root;
  bool operator==(const Focus&) const = default;
};
struct RenderAgain {  // the frame's measurements are stale: draw once more
  bool operator==(const RenderAgain&) const = default;
};
struct ShowMenu {
  MenuKind menu = MenuKind::App;
  uikit::Point at{};
  uikit::MenuStyle style{};
  bool operator==(const ShowMenu&) const = default;
};
struct OpenUrl {  // already checked: a web link, or one of the program's own
  std::string url{};
  bool operator==(const OpenUrl&) const = default;
};
struct OpenPath {  // PathOpened comes back only when it fails
  ShellOpenKind kind = ShellOpenKind::File;
  std::filesystem::path path{};
  bool operator==(const OpenPath&) const = default;
};
struct WriteClipboardText {
  std::string text{};
  bool operator==(const WriteClipboardText&) const = default;
};
struct WriteClipboardImage {  // ClipboardImageWritten comes back
  uikit::ClipboardImage image{};
  bool operator==(const WriteClipboardImage&) const = default;
};
// Written on the blocking pool; while one write of a file runs, later ones wait and only the
// newest goes next.
struct SaveSettings {  // nothing without a settings file; SettingsSaved comes back
  Settings settings{};
  bool quiet = false;  // a failure goes unreported (the start's save after the one-time import)
  bool operator==(const SaveSettings&) const = default;
};
struct SaveLedger {  // the state's entries as they are when it starts; LedgerSaved comes back
  bool operator==(const SaveLedger&) const = default;
};
struct WriteMetadata {  // beside the photo; nothing comes back
  Entry entry{};
  bool operator==(const WriteMetadata&) const = default;
};
struct Quit {  // the settings file is written out first
  bool operator==(const Quit&) const = default;
};
struct MinimizeWindow {
  bool operator==(const MinimizeWindow&) const = default;
};
struct ReleaseImages {  // decoded images the window's image cache may let go
  std::vector<std::string> urls{};
  bool operator==(const ReleaseImages&) const = default;
};
struct PickDownloadFolder {  // DownloadFolderPicked comes back, unless cancelled
  bool operator==(const PickDownloadFolder&) const = default;
};
struct PromptForUpdate {  // UpdateAccepted comes back for "Download"
  UpdateOffer offer{};
  bool operator==(const PromptForUpdate&) const = default;
};

// Jobs on the network runtime; each hands its outcome back as the message named.
struct DownloadPhoto {  // PhotoDownloaded
  Item item{};
  std::string file_name{};
  std::filesystem::path folder{};
  bool operator==(const DownloadPhoto&) const = default;
};
struct DownloadPhotos {  // PhotosDownloaded; at most four at once
  std::vector<Item> items{};
  std::filesystem::path folder{};
  bool operator==(const DownloadPhotos&) const = default;
};
struct FetchPhotoFile {  // PhotoFileReady; fetched only when the file is missing
  Item item{};
  FileUse use = FileUse::Open;
  std::filesystem::path folder{};
  bool operator==(const FetchPhotoFile&) const = default;
};
struct LoadPhotoImage {  // PhotoImageLoaded; fetched when missing, then decoded
  Item item{};
  std::filesystem::path folder{};
  bool operator==(const LoadPhotoImage&) const = default;
};
struct FetchPalette {  // PaletteFetched
  std::uint64_t photo_id = 0;
  std::string preview_url{};
  bool operator==(const FetchPalette&) const = default;
};
struct ExportMoodBoard {  // MoodBoardBuilt
  std::filesystem::path board_folder{};
  std::string title{};
  std::vector<std::pair<Item, ItemCredit>> photos{};  // in board order
  bool operator==(const ExportMoodBoard&) const = default;
};
struct ResetImageCache {  // ImageCacheReset
  bool operator==(const ResetImageCache&) const = default;
};
struct CheckForUpdate {  // UpdateChecked
  bool operator==(const CheckForUpdate&) const = default;
};
struct DownloadUpdate {  // UpdateDownloaded
  std::string url{};
  std::filesystem::path target{};
  bool operator==(const DownloadUpdate&) const = default;
};
struct LoadToken {  // TokenLoaded; on the keyring's queue, like every keyring call
  bool operator==(const LoadToken&) const = default;
};
struct LoadLedger {  // LedgerLoaded; nothing without a ledger file
  bool operator==(const LoadLedger&) const = default;
};
struct ClearDragOutFolder {  // at start-up; the drag-out jobs wait for it
  bool operator==(const ClearDragOutFolder&) const = default;
};
struct PrepareDragOut {  // one job per photo neither prepared nor on its way
  std::vector<Item> items{};
  bool operator==(const PrepareDragOut&) const = default;
};

}  // namespace step

using Step = std::variant<
    Effects, step::Toast, step::After, step::Focus, step::RenderAgain, step::ShowMenu,
    step::OpenUrl, step::OpenPath, step::WriteClipboardText, step::WriteClipboardImage,
    step::SaveSettings, step::SaveLedger, step::WriteMetadata, step::Quit, step::MinimizeWindow,
    step::ReleaseImages, step::PickDownloadFolder, step::PromptForUpdate, step::DownloadPhoto,
    step::DownloadPhotos, step::FetchPhotoFile, step::LoadPhotoImage, step::FetchPalette,
    step::ExportMoodBoard, step::ResetImageCache, step::CheckForUpdate, step::DownloadUpdate,
    step::LoadToken, step::LoadLedger, step::ClearDragOutFolder, step::PrepareDragOut>;

struct [[nodiscard]] ShellEffects {
  std::vector<Step> steps{};

  // A core record that asks for nothing is left out, so that a no-op compares as empty.
  ShellEffects& add(Effects effects);
  ShellEffects& toast(std::string text);
  template <typename S>
  ShellEffects& add(S step) {
    steps.emplace_back(std::move(step));
    return *this;
  }
  ShellEffects& append(ShellEffects more);
  bool empty() const { return steps.empty(); }
  bool operator==(const ShellEffects&) const = default;
};

}  // namespace lumora::app
