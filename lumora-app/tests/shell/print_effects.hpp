/*
 * Turns the steps an update returns into text for GoogleTest, which calls a type's PrintTo when an
 * assertion on its values fails. Both PrintTo overloads go through one visitor that picks the
 * wording by the alternative the step holds, so a step reads the same alone or in a list. Several
 * steps print only part of what they carry, so two unequal values can come out as identical text.
 */
#pragma once

// Readable failure output for what an update asks for: each step in one line of text.

#include <ostream>
#include <sstream>
#include <string>
#include <variant>

#include "lumora/base/overloaded.hpp"
#include "lumora/app/shell/shell_effects.hpp"
#include "test_support/state_printers.hpp"

namespace lumora::app {

namespace printing {

// The separator goes in only once something is written, so ids 4, 7 and 9 give "4 7 9" with no
// space at either end, and an empty list gives an empty string.
inline std::string item_ids(const std::vector<Item>& items) {
  std::string out;
  for (const Item& item : items) out += (out.empty() ? "" : " ") + std::to_string(item.id);
  return out;
}

// The number is the zero-based place of the held alternative in Msg. It shifts when alternatives
// are reordered, and two messages of one type with different contents print alike.
inline std::string msg_text(const Msg& msg) { return "message #" + std::to_string(msg.index()); }

// There is no catch-all lambda, so a new kind of step needs one of its own here. std::visit wants
// one return type from them all, which is why the fixed names are wrapped in std::string: a bare
// literal would return a pointer instead.
inline std::string step_text(const Step& step) {
  return std::visit(
      Overloaded{
          [](const Effects& e) {
            std::ostringstream out;
            PrintTo(e, &out);
            return out.str();
          },
          [](const step::Toast& s) { return "Toast{\"" + s.text + "\"}"; },
          [](const step::After& s) {
            // The unit is fixed text beside the raw count: a delay whose count is 250 reads "250
            // ms".
            return "After{" + std::to_string(s.delay.count()) + " ms, " + msg_text(s.msg) + "}";
          },
          [](const step::Focus& s) {
            // Enums print as their numeric values, here and in the steps below; look the number up
            // in the enum's declaration.
            return "Focus{" + std::to_string(static_cast<int>(s.target)) + "}";
          },
          [](const step::RenderAgain&) { return std::string("RenderAgain"); },
          [](const step::ShowMenu& s) {
            return "ShowMenu{" + std::to_string(static_cast<int>(s.menu)) + " at " +
                   std::to_string(s.at.x) + "," + std::to_string(s.at.y) + "}";
          },
          [](const step::OpenUrl& s) { return "OpenUrl{\"" + s.url + "\"}"; },
          [](const step::OpenPath& s) {
            return "OpenPath{" + std::to_string(static_cast<int>(s.kind)) + " " + s.path.string() +
                   "}";
          },
          [](const step::WriteClipboardText& s) { return "WriteClipboardText{\"" + s.text + "\"}"; },
          [](const step::WriteClipboardImage& s) {
            // Only the dimensions are shown, so images of equal size with different pixels look
            // the same.
            return "WriteClipboardImage{" + std::to_string(s.image.width) + "x" +
                   std::to_string(s.image.height) + "}";
          },
          [](const step::SaveSettings& s) {
            const Settings& settings = s.settings;
            std::string recent;
            // Quotes keep a query of several words in one piece. Each is followed by a space, the
            // last too: "lake" and "red sea" give ["lake" "red sea" ].
            for (const std::string& query : settings.recent_searches) recent += "\"" + query + "\" ";
            // The sidebar flag prints as 0 or 1, and saved searches only as their count, so a
            // change inside one of them does not show.
            return "SaveSettings{theme " + std::to_string(static_cast<int>(settings.theme)) +
                   ", sidebar hidden " + std::to_string(settings.sidebar_hidden) + ", folder " +
                   (settings.download_folder ? settings.download_folder->string() : "none") +
                   ", recent [" + recent + "], saved " +
                   std::to_string(settings.saved_searches.size()) + "}";
          },
          [](const step::SaveLedger&) { return std::string("SaveLedger"); },
          [](const step::WriteMetadata& s) {
            return "WriteMetadata{" + std::to_string(s.entry.item.id) + " " +
                   s.entry.path.string() + "}";
          },
          [](const step::Quit&) { return std::string("Quit"); },
          [](const step::MinimizeWindow&) { return std::string("MinimizeWindow"); },
          [](const step::ReleaseImages& s) {
            std::string out = "ReleaseImages{";
            for (const std::string& url : s.urls) out += url + " ";
            return out + "}";
          },
          [](const step::PickDownloadFolder&) { return std::string("PickDownloadFolder"); },
          [](const step::PromptForUpdate& s) { return "PromptForUpdate{" + s.offer.version + "}"; },
          [](const step::DownloadPhoto& s) {
            return "DownloadPhoto{" + std::to_string(s.item.id) + " \"" + s.file_name + "\" " +
                   s.folder.string() + "}";
          },
          [](const step::DownloadPhotos& s) {
            // With no items the ids are empty and the text starts "DownloadPhotos{ into ".
            return "DownloadPhotos{" + item_ids(s.items) + " into " + s.folder.string() + "}";
          },
          [](const step::FetchPhotoFile& s) {
            return "FetchPhotoFile{" + std::to_string(s.item.id) + " use " +
                   std::to_string(static_cast<int>(s.use)) + " " + s.folder.string() + "}";
          },
          [](const step::LoadPhotoImage& s) {
            return "LoadPhotoImage{" + std::to_string(s.item.id) + " " + s.folder.string() + "}";
          },
          [](const step::FetchPalette& s) {
            return "FetchPalette{" + std::to_string(s.photo_id) + " " + s.preview_url + "}";
          },
          [](const step::ExportMoodBoard& s) {
            return "ExportMoodBoard{\"" + s.title + "\" " + std::to_string(s.photos.size()) +
                   " photos into " + s.board_folder.string() + "}";
          },
          [](const step::ResetImageCache&) { return std::string("ResetImageCache"); },
          [](const step::CheckForUpdate&) { return std::string("CheckForUpdate"); },
          [](const step::DownloadUpdate& s) {
            return "DownloadUpdate{" + s.url + " to " + s.target.string() + "}";
          },
          [](const step::LoadToken&) { return std::string("LoadToken"); },
          [](const step::LoadLedger&) { return std::string("LoadLedger"); },
          [](const step::ClearDragOutFolder&) { return std::string("ClearDragOutFolder"); },
          [](const step::PrepareDragOut& s) {
            return "PrepareDragOut{" + item_ids(s.items) + "}";
          },
      },
      step);
}

}  // namespace printing

inline void PrintTo(const Step& step, std::ostream* out) { *out << printing::step_text(step); }

inline void PrintTo(const ShellEffects& effects, std::ostream* out) {
  *out << "ShellEffects[";
  // Each step starts on its own indented line and the bracket closes on another; with no steps the
  // whole is "ShellEffects[]".
  for (const Step& step : effects.steps) *out << "\n  " << printing::step_text(step);
  *out << (effects.steps.empty() ? "]" : "\n]");
}

}  // namespace lumora::app
