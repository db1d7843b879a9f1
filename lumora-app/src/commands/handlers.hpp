/*
 * Declares the function that runs for each kind of message; overload resolution on the message's
 * type picks it, so no table or tag maps messages to handlers. The view comes by mutable reference
 * and is changed in place, while the message comes by value, so its payload can be moved out. Work
 * outside the view, such as moving the focus, opening a path or exporting a board, is returned as
 * ShellEffects rather than done on the spot, and an empty value asks for nothing. A longer job
 * reports back as a message of its own, as BuildMoodBoard does through MoodBoardBuilt.
 */
#pragma once

// The handlers of every message, one overload each, defined by area in this folder's sources;
// `update` visits the message with them, so a new message fails to compile until it has one.

#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/shell/msg.hpp"
#include "lumora/app/shell/shell_effects.hpp"

namespace lumora::app {

ShellEffects apply(Lumora& view, msg::SubmitSignIn m);
ShellEffects apply(Lumora& view, msg::OpenSignInLink m);
ShellEffects apply(Lumora& view, msg::ShowAppMenu m);
ShellEffects apply(Lumora& view, msg::ToggleSidebar m);
ShellEffects apply(Lumora& view, msg::ToggleColorMenu m);
ShellEffects apply(Lumora& view, msg::CloseColorMenu m);
ShellEffects apply(Lumora& view, msg::ChooseColor m);
ShellEffects apply(Lumora& view, msg::ChooseAspect m);
ShellEffects apply(Lumora& view, msg::ToggleShuffle m);
ShellEffects apply(Lumora& view, msg::PressSearchBox m);
ShellEffects apply(Lumora& view, msg::CloseRecentMenu m);
ShellEffects apply(Lumora& view, msg::SearchRecent m);
ShellEffects apply(Lumora& view, msg::SaveCurrentSearch m);
ShellEffects apply(Lumora& view, msg::SubmitSearch m);
ShellEffects apply(Lumora& view, msg::SearchFocusChanged m);
// A plain click opens the photo, while Ctrl or Shift changes the selection instead. An id that is
// no longer listed does nothing.
ShellEffects apply(Lumora& view, msg::ClickCard m);
ShellEffects apply(Lumora& view, msg::ClickSelectTick m);
ShellEffects apply(Lumora& view, msg::ShowCardMenu m);
ShellEffects apply(Lumora& view, msg::ShowPhotoMenu m);
ShellEffects apply(Lumora& view, msg::StartCardDrag m);
ShellEffects apply(Lumora& view, msg::DownloadFavorites m);
ShellEffects apply(Lumora& view, msg::DownloadCollection m);
// The photos and their credits are copied into the export step, so a list that changes later does
// not alter a board already started.
ShellEffects apply(Lumora& view, msg::BuildMoodBoard m);
ShellEffects apply(Lumora& view, msg::CopyCredits m);
ShellEffects apply(Lumora& view, msg::OpenDownloadFolder m);
ShellEffects apply(Lumora& view, msg::DownloadSelection m);
ShellEffects apply(Lumora& view, msg::FavoriteSelection m);
ShellEffects apply(Lumora& view, msg::UnfavoriteSelection m);
ShellEffects apply(Lumora& view, msg::ToggleBulkCollectionsMenu m);
ShellEffects apply(Lumora& view, msg::CloseBulkCollectionsMenu m);
ShellEffects apply(Lumora& view, msg::AddSelectionToCollection m);
ShellEffects apply(Lumora& view, msg::RemoveSelectionFromCollection m);
ShellEffects apply(Lumora& view, msg::ClearSelection m);
ShellEffects apply(Lumora& view, msg::CloseItem m);
ShellEffects apply(Lumora& view, msg::ToggleItemCollectionsMenu m);
ShellEffects apply(Lumora& view, msg::CloseItemCollectionsMenu m);
ShellEffects apply(Lumora& view, msg::DownloadPhoto m);
ShellEffects apply(Lumora& view, msg::CopyPhoto m);
// The message's favorite flag tells what the photo is now, not what it should become: true removes
// the favourite, false adds it.
ShellEffects apply(Lumora& view, msg::ToggleFavorite m);
ShellEffects apply(Lumora& view, msg::ToggleInCollection m);
ShellEffects apply(Lumora& view, msg::CopyCredit m);
ShellEffects apply(Lumora& view, msg::CopyColor m);
ShellEffects apply(Lumora& view, msg::SearchTag m);
ShellEffects apply(Lumora& view, msg::ShowMoreLikeThis m);
ShellEffects apply(Lumora& view, msg::OpenWebLink m);
ShellEffects apply(Lumora& view, msg::OpenLicensePage m);
ShellEffects apply(Lumora& view, msg::ShowAll m);
ShellEffects apply(Lumora& view, msg::ShowFavorites m);
ShellEffects apply(Lumora& view, msg::ShowDownloads m);
ShellEffects apply(Lumora& view, msg::ShowCollection m);
// The message carries only an id; the title and URL are looked up in the state's sources, and an
// unknown id leaves the current list showing.
ShellEffects apply(Lumora& view, msg::ShowSource m);
ShellEffects apply(Lumora& view, msg::ToggleTheme m);
ShellEffects apply(Lumora& view, msg::DropOnFavorites m);
ShellEffects apply(Lumora& view, msg::DropOnCollection m);
ShellEffects apply(Lumora& view, msg::ApplySavedSearch m);
ShellEffects apply(Lumora& view, msg::RemoveSavedSearch m);
ShellEffects apply(Lumora& view, msg::OpenCollectionDialog m);
ShellEffects apply(Lumora& view, msg::SubmitCollectionDialog m);
ShellEffects apply(Lumora& view, msg::CloseCollectionDialog m);
ShellEffects apply(Lumora& view, msg::PressArrowKey m);
ShellEffects apply(Lumora& view, msg::SelectAll m);
ShellEffects apply(Lumora& view, msg::FocusSearch m);
// One press undoes one layer at most: with a dialog over an opened photo, the first press closes
// the dialog and the second the photo.
ShellEffects apply(Lumora& view, msg::Dismiss m);
ShellEffects apply(Lumora& view, msg::LogOut m);
ShellEffects apply(Lumora& view, msg::ClearCache m);
ShellEffects apply(Lumora& view, msg::ChangeDownloadFolder m);
ShellEffects apply(Lumora& view, msg::RunContextCommand m);
ShellEffects apply(Lumora& view, msg::WindowMoved m);
ShellEffects apply(Lumora& view, msg::CloseWindow m);
ShellEffects apply(Lumora& view, msg::Quit m);
ShellEffects apply(Lumora& view, msg::Minimize m);
ShellEffects apply(Lumora& view, msg::WindowSaveDue m);
ShellEffects apply(Lumora& view, msg::ToastFading m);
ShellEffects apply(Lumora& view, msg::ToastGone m);
ShellEffects apply(Lumora& view, msg::RequestAnswered m);
ShellEffects apply(Lumora& view, msg::PhotoDownloaded m);
ShellEffects apply(Lumora& view, msg::PhotosDownloaded m);
ShellEffects apply(Lumora& view, msg::DownloadsStopped m);
ShellEffects apply(Lumora& view, msg::PhotoFileReady m);
ShellEffects apply(Lumora& view, msg::PhotoImageLoaded m);
ShellEffects apply(Lumora& view, msg::ClipboardImageWritten m);
ShellEffects apply(Lumora& view, msg::PathOpened m);
// Answers the FetchPalette step that prepare_frame adds. A result for a photo other than the
// palette's owner, or one without colours, is dropped and the swatches stay as they are.
ShellEffects apply(Lumora& view, msg::PaletteFetched m);
// A missing html_path marks the failed export; the photo counts are read only when the path is
// there.
ShellEffects apply(Lumora& view, msg::MoodBoardBuilt m);
ShellEffects apply(Lumora& view, msg::ImageCacheReset m);
ShellEffects apply(Lumora& view, msg::DownloadFolderPicked m);
ShellEffects apply(Lumora& view, msg::UpdateChecked m);
ShellEffects apply(Lumora& view, msg::UpdateAccepted m);
ShellEffects apply(Lumora& view, msg::UpdateDownloaded m);
ShellEffects apply(Lumora& view, msg::TokenLoaded m);
ShellEffects apply(Lumora& view, msg::LedgerLoaded m);
ShellEffects apply(Lumora& view, msg::LedgerSaved m);
ShellEffects apply(Lumora& view, msg::SettingsSaved m);

}  // namespace lumora::app
