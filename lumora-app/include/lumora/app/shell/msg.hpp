#pragma once

// Everything that can happen to the root view, one small struct each: a click, a key, an input
// event, a window event, a timer or a job's outcome. Listeners and jobs only send one of these;
// `update` (commands/update.hpp) is the one place that applies them. Every struct compares, so
// tests can check what a job hands back as they check what an update asks for.
//
// No network or runtime type appears here: views include this header.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lumora/api/client/records.hpp"
#include "lumora/core/palette/palette.hpp"
#include "lumora/core/records/aspect.hpp"
#include "lumora/core/records/entry.hpp"
#include "lumora/core/state/effect_result.hpp"
#include "lumora/core/updates/version.hpp"
#include "uikit/geometry.hpp"
#include "uikit/menu.hpp"
#include "uikit/platform.hpp"

namespace lumora::app {

enum class CollectionDialogKind { NewCollection, EditCollection, DeleteCollection };

// The sign-in screen's fixed links; their addresses are the program's own.
enum class SignInLink { SignUp, ForgotPassword, Help, Contact, BackgroundCredit };

// The commands of a photo's context menu, on the photo the menu was opened for.
enum class ContextCommand {
  Download,
  ToggleFavorite,
  CopyImage,
  CopyCredit,
  Open,
  Reveal,
  Share,
  OpenFullUrl,
  OpenPreviewUrl
};

// What a photo file fetched on demand is for.
enum class FileUse { Open, Reveal, Share };

// The lists a mood board or a credits text is made of.
enum class BoardOf { Selection, Favorites, Downloads, Collection };
enum class CreditsOf { Selection, List };

// Where the keyboard goes.
enum class FocusTarget { Root, SearchInput, CollectionNameInput };

namespace msg {

// --- Sign-in screen ------------------------------------------------------------------------
struct SubmitSignIn {  // the button, or Enter in "Email" or "Password"
  bool operator==(const SubmitSignIn&) const = default;
};
struct OpenSignInLink {
  SignInLink link = SignInLink::SignUp;
  bool operator==(const OpenSignInLink&) const = default;
};

// --- Top bar -------------------------------------------------------------------------------
struct ShowAppMenu {
  uikit::Point at{};        // in the window
  uikit::MenuStyle style{};  // the look of the view that opens it
  bool operator==(const ShowAppMenu&) const = default;
};
struct ToggleSidebar {
  bool operator==(const ToggleSidebar&) const = default;
};
struct ToggleColorMenu {
  bool operator==(const ToggleColorMenu&) const = default;
};
struct CloseColorMenu {  // a press outside it
  bool operator==(const CloseColorMenu&) const = default;
};
struct ChooseColor {
  std::optional<std::string> color{};  // none: "All Colors"
  bool operator==(const ChooseColor&) const = default;
};
struct ChooseAspect {
  Aspect aspect = Aspect::All;
  bool operator==(const ChooseAspect&) const = default;
};
struct ToggleShuffle {
  bool operator==(const ToggleShuffle&) const = default;
};
struct PressSearchBox {  // opens the recent searches
  bool operator==(const PressSearchBox&) const = default;
};
struct CloseRecentMenu {  // a press outside it
  bool operator==(const CloseRecentMenu&) const = default;
};
struct SearchRecent {  // a recent search chosen: into the box, then submitted
  std::string text{};
  bool operator==(const SearchRecent&) const = default;
};
struct SaveCurrentSearch {
  bool operator==(const SaveCurrentSearch&) const = default;
};

// --- The Search input ----------------------------------------------------------------------
struct SubmitSearch {  // Enter in the box
  bool operator==(const SubmitSearch&) const = default;
};
struct SearchFocusChanged {
  bool focused = false;
  bool operator==(const SearchFocusChanged&) const = default;
};

// --- Grid ----------------------------------------------------------------------------------
struct ClickCard {
  std::uint64_t item_id = 0;
  bool control = false;
  bool shift = false;
  bool from_keyboard = false;  // modifiers are not looked at then
  bool operator==(const ClickCard&) const = default;
};
struct ClickSelectTick {
  std::uint64_t item_id = 0;
  bool operator==(const ClickSelectTick&) const = default;
};
// A right press on a listed photo's card: its context menu, for the photo as it is listed now.
struct ShowCardMenu {
  std::uint64_t item_id = 0;
  uikit::Point at{};
  uikit::MenuStyle style{};
  bool operator==(const ShowCardMenu&) const = default;
};
// A right press on the opened photo: its context menu, for the photo that was drawn.
struct ShowPhotoMenu {
  Item item{};
  uikit::Point at{};
  uikit::MenuStyle style{};
  bool operator==(const ShowPhotoMenu&) const = default;
};
// A card drag begins: the photos it carries are fetched for a drag out of the window.
struct StartCardDrag {
  std::vector<std::uint64_t> item_ids{};
  bool operator==(const StartCardDrag&) const = default;
};

// --- View headers --------------------------------------------------------------------------
struct DownloadFavorites {
  bool operator==(const DownloadFavorites&) const = default;
};
struct DownloadCollection {  // nothing once the collection left the list
  bool operator==(const DownloadCollection&) const = default;
};
struct BuildMoodBoard {
  BoardOf of = BoardOf::Selection;
  bool operator==(const BuildMoodBoard&) const = default;
};
struct CopyCredits {
  CreditsOf of = CreditsOf::Selection;
  bool operator==(const CopyCredits&) const = default;
};
struct OpenDownloadFolder {
  bool operator==(const OpenDownloadFolder&) const = default;
};

// --- Bulk bar ------------------------------------------------------------------------------
struct DownloadSelection {
  bool operator==(const DownloadSelection&) const = default;
};
// The core reports how many reached the service once every answer is in.
struct FavoriteSelection {
  bool operator==(const FavoriteSelection&) const = default;
};
struct UnfavoriteSelection {
  bool operator==(const UnfavoriteSelection&) const = default;
};
struct ToggleBulkCollectionsMenu {
  bool operator==(const ToggleBulkCollectionsMenu&) const = default;
};
struct CloseBulkCollectionsMenu {  // a press outside it
  bool operator==(const CloseBulkCollectionsMenu&) const = default;
};
struct AddSelectionToCollection {
  std::uint64_t collection_id = 0;
  bool operator==(const AddSelectionToCollection&) const = default;
};
struct RemoveSelectionFromCollection {
  std::uint64_t collection_id = 0;
  bool operator==(const RemoveSelectionFromCollection&) const = default;
};
struct ClearSelection {
  bool operator==(const ClearSelection&) const = default;
};

// --- Item view -----------------------------------------------------------------------------
struct CloseItem {  // the back button
  bool operator==(const CloseItem&) const = default;
};
struct ToggleItemCollectionsMenu {
  bool operator==(const ToggleItemCollectionsMenu&) const = default;
};
struct CloseItemCollectionsMenu {  // a press outside it
  bool operator==(const CloseItemCollectionsMenu&) const = default;
};
struct DownloadPhoto {
  Item item{};
  bool operator==(const DownloadPhoto&) const = default;
};
struct CopyPhoto {
  Item item{};
  bool operator==(const CopyPhoto&) const = default;
};
struct ToggleFavorite {
  std::uint64_t photo_id = 0;
  bool favorite = false;  // as the button showed it
  bool operator==(const ToggleFavorite&) const = default;
};
struct ToggleInCollection {
  std::uint64_t collection_id = 0;
  std::uint64_t photo_id = 0;
  bool operator==(const ToggleInCollection&) const = default;
};
struct CopyCredit {
  Item item{};
  bool operator==(const CopyCredit&) const = default;
};
struct CopyColor {
  PaletteColor color{};
  bool operator==(const CopyColor&) const = default;
};
struct SearchTag {
  std::string tag{};
  bool operator==(const SearchTag&) const = default;
};
struct ShowMoreLikeThis {
  bool operator==(const ShowMoreLikeThis&) const = default;
};
// A link from the service or a file: opened only when it is an http or https address.
struct OpenWebLink {
  std::string url{};
  bool operator==(const OpenWebLink&) const = default;
};
struct OpenLicensePage {
  std::int64_t license_id = 0;
  bool operator==(const OpenLicensePage&) const = default;
};

// --- Sidebar -------------------------------------------------------------------------------
struct ShowAll {
  bool operator==(const ShowAll&) const = default;
};
struct ShowFavorites {
  bool operator==(const ShowFavorites&) const = default;
};
struct ShowDownloads {
  bool operator==(const ShowDownloads&) const = default;
};
struct ShowCollection {
  std::uint64_t collection_id = 0;
  bool operator==(const ShowCollection&) const = default;
};
struct ShowSource {
  std::uint64_t source_id = 0;
  bool operator==(const ShowSource&) const = default;
};
struct ToggleTheme {
  bool operator==(const ToggleTheme&) const = default;
};
struct DropOnFavorites {
  std::vector<std::uint64_t> item_ids{};
  bool operator==(const DropOnFavorites&) const = default;
};
struct DropOnCollection {
  std::uint64_t collection_id = 0;
  std::vector<std::uint64_t> item_ids{};
  bool operator==(const DropOnCollection&) const = default;
};
struct ApplySavedSearch {
  std::size_t index = 0;  // past the end: nothing
  bool operator==(const ApplySavedSearch&) const = default;
};
struct RemoveSavedSearch {
  std::size_t index = 0;
  bool operator==(const RemoveSavedSearch&) const = default;
};

// --- Collection dialog ---------------------------------------------------------------------
struct OpenCollectionDialog {
  CollectionDialogKind kind = CollectionDialogKind::NewCollection;
  std::uint64_t collection_id = 0;
  bool operator==(const OpenCollectionDialog&) const = default;
};
struct SubmitCollectionDialog {  // its button, or Enter in "Collection Name"
  bool operator==(const SubmitCollectionDialog&) const = default;
};
struct CloseCollectionDialog {
  bool operator==(const CloseCollectionDialog&) const = default;
};

// --- Keys, actions and menus ---------------------------------------------------------------
struct PressArrowKey {  // with a photo open, no modifier
  bool right = false;
  bool operator==(const PressArrowKey&) const = default;
};
struct SelectAll {  // Ctrl+A outside the search box and the dialog
  bool operator==(const SelectAll&) const = default;
};
struct FocusSearch {
  bool operator==(const FocusSearch&) const = default;
};
struct Dismiss {  // Escape
  bool operator==(const Dismiss&) const = default;
};
struct LogOut {
  bool operator==(const LogOut&) const = default;
};
struct ClearCache {
  bool operator==(const ClearCache&) const = default;
};
struct ChangeDownloadFolder {
  bool operator==(const ChangeDownloadFolder&) const = default;
};
struct RunContextCommand {
  ContextCommand command = ContextCommand::Download;
  bool operator==(const RunContextCommand&) const = default;
};

// --- The window ----------------------------------------------------------------------------
struct WindowMoved {  // moved or resized
  bool operator==(const WindowMoved&) const = default;
};
struct CloseWindow {  // saves the bounds, then quits
  bool operator==(const CloseWindow&) const = default;
};
struct Quit {  // the bounds saved as they are
  bool operator==(const Quit&) const = default;
};
struct Minimize {
  bool operator==(const Minimize&) const = default;
};

// --- Timers --------------------------------------------------------------------------------
struct WindowSaveDue {
  bool operator==(const WindowSaveDue&) const = default;
};
struct ToastFading {
  std::uint64_t toast_id = 0;
  bool operator==(const ToastFading&) const = default;
};
struct ToastGone {
  std::uint64_t toast_id = 0;
  bool operator==(const ToastGone&) const = default;
};

// --- Job outcomes --------------------------------------------------------------------------
// A service request answered (or failed, for a job that ended abnormally).
struct RequestAnswered {
  EffectResult result;
  std::uint64_t session = 0;  // the core state's session when it was asked
  bool operator==(const RequestAnswered&) const = default;
};
// One photo downloaded by the Download command; no path: it failed.
struct PhotoDownloaded {
  Item item{};
  std::string file_name{};
  std::optional<std::filesystem::path> path{};
  std::uint64_t download = 0;  // the download's number; 0: none
  bool operator==(const PhotoDownloaded&) const = default;
};
struct PhotosDownloaded {
  bool ended = true;  // false: the job ended abnormally, nothing is known
  std::vector<std::pair<Item, std::filesystem::path>> downloaded{};  // in finishing order
  std::size_t succeeded = 0;
  std::size_t failed = 0;
  std::uint64_t download = 0;  // the download's number; 0: none
  bool operator==(const PhotosDownloaded&) const = default;
};
struct DownloadsStopped {  // by the quit, which comes again once they are recorded
  std::vector<std::pair<Item, std::filesystem::path>> downloaded{};  // what got into place
  bool operator==(const DownloadsStopped&) const = default;
};
struct PhotoFileReady {  // fetched unless it was there; no path: it failed
  Item item{};
  FileUse use = FileUse::Open;
  std::optional<std::filesystem::path> path{};
  std::uint64_t download = 0;  // the download's number; 0: none
  bool operator==(const PhotoFileReady&) const = default;
};
struct PhotoImageLoaded {  // the photo's file decoded for the clipboard
  Item item{};
  std::optional<std::filesystem::path> path{};  // none: the fetch or the decode failed
  uikit::ClipboardImage image{};
  std::uint64_t download = 0;  // the download's number; 0: none
  bool operator==(const PhotoImageLoaded&) const = default;
};
struct ClipboardImageWritten {
  bool written = false;
  bool operator==(const ClipboardImageWritten&) const = default;
};
struct PathOpened {
  bool opened = false;  // false: the shell could not open it
  bool operator==(const PathOpened&) const = default;
};
struct PaletteFetched {
  std::uint64_t photo_id = 0;
  std::optional<std::vector<PaletteColor>> colors{};  // none: the preview could not be had
  bool operator==(const PaletteFetched&) const = default;
};
struct MoodBoardBuilt {
  std::optional<std::filesystem::path> html_path{};  // none: the export failed
  std::size_t photos = 0;
  std::size_t skipped = 0;
  bool operator==(const MoodBoardBuilt&) const = default;
};
struct ImageCacheReset {
  bool reset = false;
  bool operator==(const ImageCacheReset&) const = default;
};
struct DownloadFolderPicked {
  std::filesystem::path folder{};
  bool operator==(const DownloadFolderPicked&) const = default;
};
struct UpdateChecked {
  std::optional<UpdateOffer> offer{};  // none: no newer release, or the check failed
  bool operator==(const UpdateChecked&) const = default;
};
struct UpdateAccepted {  // "Download" in the update prompt
  UpdateOffer offer{};
  bool operator==(const UpdateAccepted&) const = default;
};
struct TokenLoaded {  // the keyring's answer at the start
  std::optional<std::string> token{};
  bool operator==(const TokenLoaded&) const = default;
};
struct LedgerLoaded {  // "downloads.json" read at the start
  std::vector<Entry> entries{};
  bool may_replace = true;  // false: the run keeps its downloads in memory only
  bool operator==(const LedgerLoaded&) const = default;
};
struct LedgerSaved {
  bool operator==(const LedgerSaved&) const = default;
};
struct SettingsSaved {
  bool operator==(const SettingsSaved&) const = default;
};
struct UpdateDownloaded {
  std::optional<std::filesystem::path> path{};  // none: it failed
  bool operator==(const UpdateDownloaded&) const = default;
};

}  // namespace msg

using Msg = std::variant<
    // sign-in screen
    msg::SubmitSignIn, msg::OpenSignInLink,
    // top bar and search input
    msg::ShowAppMenu, msg::ToggleSidebar, msg::ToggleColorMenu, msg::CloseColorMenu,
    msg::ChooseColor, msg::ChooseAspect, msg::ToggleShuffle, msg::PressSearchBox,
    msg::CloseRecentMenu, msg::SearchRecent, msg::SaveCurrentSearch, msg::SubmitSearch,
    msg::SearchFocusChanged,
    // grid, headers and bulk bar
    msg::ClickCard, msg::ClickSelectTick, msg::ShowCardMenu, msg::ShowPhotoMenu, msg::StartCardDrag,
    msg::DownloadFavorites, msg::DownloadCollection, msg::BuildMoodBoard, msg::CopyCredits,
    msg::OpenDownloadFolder, msg::DownloadSelection, msg::FavoriteSelection,
    msg::UnfavoriteSelection, msg::ToggleBulkCollectionsMenu, msg::CloseBulkCollectionsMenu,
    msg::AddSelectionToCollection, msg::RemoveSelectionFromCollection, msg::ClearSelection,
    // item view
    msg::CloseItem, msg::ToggleItemCollectionsMenu, msg::CloseItemCollectionsMenu,
    msg::DownloadPhoto, msg::CopyPhoto, msg::ToggleFavorite, msg::ToggleInCollection,
    msg::CopyCredit, msg::CopyColor, msg::SearchTag, msg::ShowMoreLikeThis, msg::OpenWebLink,
    msg::OpenLicensePage,
    // sidebar and dialog
    msg::ShowAll, msg::ShowFavorites, msg::ShowDownloads, msg::ShowCollection, msg::ShowSource,
    msg::ToggleTheme, msg::DropOnFavorites, msg::DropOnCollection, msg::ApplySavedSearch,
    msg::RemoveSavedSearch, msg::OpenCollectionDialog, msg::SubmitCollectionDialog,
    msg::CloseCollectionDialog,
    // keys, actions, menus, the window
    msg::PressArrowKey, msg::SelectAll, msg::FocusSearch, msg::Dismiss, msg::LogOut,
    msg::ClearCache, msg::ChangeDownloadFolder, msg::RunContextCommand, msg::WindowMoved,
    msg::CloseWindow, msg::Quit, msg::Minimize,
    // timers and job outcomes
    msg::WindowSaveDue, msg::ToastFading, msg::ToastGone, msg::RequestAnswered,
    msg::PhotoDownloaded, msg::PhotosDownloaded, msg::PhotoFileReady, msg::PhotoImageLoaded,
    msg::ClipboardImageWritten, msg::PathOpened, msg::PaletteFetched, msg::MoodBoardBuilt,
    msg::ImageCacheReset, msg::DownloadFolderPicked, msg::UpdateChecked, msg::UpdateAccepted,
    msg::UpdateDownloaded, msg::TokenLoaded, msg::LedgerLoaded, msg::LedgerSaved,
    msg::SettingsSaved, msg::DownloadsStopped>;

}  // namespace lumora::app
