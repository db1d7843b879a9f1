// Files for a drag out of the window: prepared when the drag starts, handed over when asked,
// with a bounded wait for each photo still on its way.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/command_fixture.hpp"
#include "lumora/app/app/drag_out.hpp"
#include "lumora/app/ui/widgets/drag_preview.hpp"
#include "uikit/test_window.hpp"

namespace lumora::app {
namespace {

using testing::body;
using testing::CommandRoot;
using testing::read_file;
using testing::wait_until;
namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

struct DragRoot : CommandRoot {
  DragRoot() { view().drag_out_dir = dir.path / "cache" / "drag-out"; }
  fs::path drag_file(std::uint64_t id) const {
    return dir.path / "cache" / "drag-out" / (std::to_string(id) + ".jpg");
  }
  void list(std::vector<std::uint64_t> ids) {
    view().state.items.clear();
    for (const std::uint64_t id : ids) view().state.items.push_back(item(id));
  }
};

TEST(DragOut, APreparedIdIsHandedOverAtOnce) {
  DragRoot fixture;
  fixture.list({5});
  const fs::path prepared = fixture.drag_file(5);
  fixture.view().drag_out_files.emplace(5, prepared);
  prepare_drag_out_file(fixture.view(), {5});
  EXPECT_TRUE(fixture.view().drag_out_tasks.empty()) << "nothing to prepare again";
  EXPECT_EQ(collect_drag_out_files(fixture.view(), {5}), Paths{prepared});
  EXPECT_TRUE(fixture.server->requests().empty());
  EXPECT_TRUE(fixture.view().toasts.empty());
}

TEST(DragOut, OneOfThreeFailingGivesTheOtherTwoInOrder) {
  DragRoot fixture;
  fixture.serve(1, body("one"));
  fixture.serve(2, fake_service::Reply{.status = 404, .body = "gone"});
  fixture.serve(3, body("three"));
  fixture.list({1, 2, 3, 4});
  prepare_drag_out_file(fixture.view(), {3, 2, 1, 99});  // 99 is not listed
  EXPECT_EQ(fixture.view().drag_out_tasks.size(), 3u);
  ASSERT_TRUE(fixture.server->wait_for_requests(3, std::chrono::seconds(10)));

  EXPECT_EQ(collect_drag_out_files(fixture.view(), {3, 2, 1, 99}),
            (Paths{fixture.drag_file(3), fixture.drag_file(1)}));
  EXPECT_TRUE(fixture.view().drag_out_tasks.empty());
  EXPECT_EQ(read_file(fixture.drag_file(1)), "one");
  EXPECT_TRUE(fixture.view().state.ledger_entries.empty()) << "drag-out files are not recorded";
  EXPECT_FALSE(fs::exists(fixture.drag_file(1).string() + ".json"));

  // The failed one is prepared anew by the next drag.
  prepare_drag_out_file(fixture.view(), {1, 2});
  EXPECT_EQ(fixture.view().drag_out_tasks.size(), 1u);
  EXPECT_TRUE(fixture.view().drag_out_tasks.contains(2));
}

TEST(DragOut, EveryPreparationFailingGivesNone) {
  DragRoot fixture;
  fixture.serve(1, fake_service::Reply{.status = 500, .body = "no"});
  fixture.list({1});
  prepare_drag_out_file(fixture.view(), {1});
  EXPECT_EQ(collect_drag_out_files(fixture.view(), {1, 2}), std::nullopt);

  fixture.view().drag_out_dir.reset();
  prepare_drag_out_file(fixture.view(), {1});
  EXPECT_TRUE(fixture.view().drag_out_tasks.empty()) << "no folder, no preparation";
}

TEST(DragOut, AJobOverItsWaitIsLeftOutAndFoundByALaterDrag) {
  DragRoot fixture;
  auto gate = std::make_shared<fake_service::Gate>();
  fixture.serve(4, fake_service::Reply{.status = 200, .body = "four", .hold = gate});
  fixture.list({4});
  prepare_drag_out_file(fixture.view(), {4});
  ASSERT_TRUE(fixture.server->wait_for_requests(1, std::chrono::seconds(10)));

  EXPECT_EQ(collect_drag_out_files(fixture.view(), {4}), std::nullopt);
  EXPECT_TRUE(fixture.view().drag_out_tasks.empty());
  EXPECT_FALSE(fixture.view().drag_out_files.contains(4));

  // The job goes on unobserved and leaves the whole file behind.
  gate->open();
  ASSERT_TRUE(wait_until([&] { return fs::exists(fixture.drag_file(4)); }));
  prepare_drag_out_file(fixture.view(), {4});
  EXPECT_EQ(collect_drag_out_files(fixture.view(), {4}), Paths{fixture.drag_file(4)});
  EXPECT_EQ(fixture.server->requests().size(), 1u) << "the later job found the file";
  EXPECT_EQ(read_file(fixture.drag_file(4)), "four");
}

TEST(DragOut, TheFirstDragsWaitForTheStartUpCleanUp) {
  DragRoot fixture;
  fixture.serve(6, body("six"));
  fixture.list({6});
  std::promise<void> cleared;
  fixture.view().drag_out_cleared = cleared.get_future().share();
  prepare_drag_out_file(fixture.view(), {6});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(fixture.server->requests().empty()) << "nothing written before the clean-up";

  // What the start-up clean-up does, then its end.
  std::error_code ignored;
  fs::remove_all(fixture.dir.path / "cache" / "drag-out", ignored);
  cleared.set_value();
  EXPECT_EQ(collect_drag_out_files(fixture.view(), {6}), Paths{fixture.drag_file(6)});
  EXPECT_EQ(read_file(fixture.drag_file(6)), "six");
}

TEST(DragPreview, PreparesTheFilesAndShowsTheCountFromTwo) {
  struct Row {
    const char* name;
    std::vector<std::uint64_t> ids;
    std::optional<std::string> badge;
  };
  const Row rows[] = {{"one photo", {1}, std::nullopt}, {"three photos", {1, 2, 3}, "3"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DragRoot fixture;
    fixture.serve(1, body("one"));
    fixture.list({1});
    auto payload = std::make_shared<const ui::DragPayload>(
        ui::DragPayload{.item_ids = row.ids, .preview_url = fixture.item(1).preview_url});
    uikit::DragPreview preview = ui::create_drag_preview(fixture.root.handle(), payload);
    uikit::TestWindow window;
    window.set_render([&](uikit::Cx& cx) -> uikit::Element& { return preview(cx, {}); });
    window.frame();
    EXPECT_TRUE(fixture.view().drag_out_tasks.contains(1)) << "the listed photo is prepared";
    EXPECT_EQ(window.bounds({"drag-preview"})->size, (uikit::Size{90, 90}));
    const uikit::Element* badge = window.element({"drag-count"});
    EXPECT_EQ(badge != nullptr, row.badge.has_value());
    if (row.badge) {
      EXPECT_NE(window.dump_tree().find(*row.badge), std::string::npos);
    }
    EXPECT_EQ(ui::provide_drag_out_files(fixture.root.handle(), *payload),
              Paths{fixture.drag_file(1)});
  }
}

}  // namespace
}  // namespace lumora::app
