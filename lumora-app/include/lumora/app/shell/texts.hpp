/*
 * Compile-time wording for toasts, prompts, buttons and links; each constant views a literal that
 * lasts the whole run, so the view can be kept, but a step that owns its text, such as
 * step::Toast, needs an explicit std::string copy.
 */
#pragma once

// The shell's own texts, shown as they stand.

#include <string_view>

namespace lumora::app {

inline constexpr std::string_view download_started_text = "Download started";
inline constexpr std::string_view download_complete_text = "Download complete";
inline constexpr std::string_view download_error_text =
    "Download error Check you internet connection";
inline constexpr std::string_view could_not_open_text = "Could not open it, sorry";
inline constexpr std::string_view image_copied_text = "Image copied to clipboard";
inline constexpr std::string_view sharing_unavailable_text = "Sharing is not available here";
inline constexpr std::string_view cache_cleared_message = "Cache was successfully cleared";
inline constexpr std::string_view pick_folder_label = "Pick Downloads folder";
inline constexpr std::string_view mood_board_failed_text = "Could not build the mood board";
inline constexpr std::string_view update_prompt_message =
    "A new version of Lumora is available! Would you like to download it now?";
// The prompt's answer is a number, not this label, so button order carries the meaning.
inline constexpr std::string_view update_download_button = "Download now";  // answer 0
inline constexpr std::string_view update_skip_button = "Skip";              // answer 1
// Separate from download_error_text despite the equal wording: editing one leaves the other
// unchanged.
inline constexpr std::string_view update_download_failed =
    "Download error Check you internet connection";

// The sign-in screen's fixed addresses.
inline constexpr std::string_view site_address = "https://lumoraapp.com";
inline constexpr std::string_view contact_address = "mailto:support@lumoraapp.com";
// Repeats the host of site_address in full, so a change of host must be made in both.
inline constexpr std::string_view background_credit_address = "https://lumoraapp.com/about";

}  // namespace lumora::app
