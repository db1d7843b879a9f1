// Showing a file in the file manager on a private session bus: the test runs itself again
// inside dbus-run-session, where it owns the file manager's name on a connection of its own
// and records what arrives; without that name the parent folder goes to the fake xdg-open.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lumora/app/platform/shell.hpp"
#include "platform/fake_opener.hpp"
#include "test_support/child_process.hpp"
#include "test_support/files.hpp"
#include "uikit/test_window.hpp"

extern char** environ;

namespace lumora::app {
namespace {

namespace fs = std::filesystem;
using lumora::testing::TempDir;
using testing::FakeOpener;

constexpr const char* inner_marker = "LUMORA_REVEAL_SESSION";

// Answers every call on the file manager's object and keeps the ShowItems arguments; once
// told to, it answers ShowItems with an error.
class RecordingFileManager final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    bool refuse = false;
    if (message.member() == QLatin1String("ShowItems")) {
      const std::lock_guard lock(mutex_);
      const QList<QVariant> arguments = message.arguments();
      if (arguments.size() == 2) {
        for (const QString& uri : arguments[0].toStringList()) uris_.push_back(uri.toStdString());
        startup_ids_.push_back(arguments[1].toString().toStdString());
      }
      refuse = refusing_;
    }
    connection.send(
        refuse ? message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                          QStringLiteral("no window"))
               : message.createReply());
    return true;
  }
  std::vector<std::string> uris() const {
    const std::lock_guard lock(mutex_);
    return uris_;
  }
  void refuse_from_now() {
    const std::lock_guard lock(mutex_);
    refusing_ = true;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> uris_;
  std::vector<std::string> startup_ids_;
  bool refusing_ = false;
};

bool pump_events_until(const std::function<bool()>& done) {
  for (int round = 0; round < 1000; ++round) {  // at most about 10 s
    QCoreApplication::processEvents();
    if (done()) return true;
    ::usleep(10'000);
  }
  return false;
}

// As the program calls it: off the UI thread, whose events keep running meanwhile (the file
// manager of this test answers on it).
Result<void> reveal_off_the_ui_thread(const fs::path& file) {
  std::mutex mutex;
  std::optional<Result<void>> result;
  std::thread worker([&] {
    Result<void> done = platform::reveal_in_explorer(file);
    const std::lock_guard lock(mutex);
    result = std::move(done);
  });
  (void)pump_events_until([&] {
    const std::lock_guard lock(mutex);
    return result.has_value();
  });
  worker.join();
  return *result;
}

void run_inside_session() {
  uikit::ensure_test_application();
  TempDir dir;
  FakeOpener opener(dir.path());
  const fs::path file = dir.path() / "my photos" / "it's #1 100%.jpg";

  // Nobody owns the name: the folder is opened instead.
  ASSERT_TRUE(reveal_off_the_ui_thread(file).has_value());
  EXPECT_EQ(opener.next_run(), std::vector<std::string>{file.parent_path().string()});

  QDBusConnection manager =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
  ASSERT_TRUE(manager.isConnected());
  RecordingFileManager recorder;
  ASSERT_TRUE(
      manager.registerVirtualObject(QString::fromLatin1(platform::file_manager_object), &recorder));
  ASSERT_TRUE(manager.registerService(QString::fromLatin1(platform::file_manager_service)));

  ASSERT_TRUE(reveal_off_the_ui_thread(file).has_value());
  ASSERT_TRUE(pump_events_until([&] { return !recorder.uris().empty(); }));
  const std::string uri = QUrl::fromLocalFile(QString::fromStdString(file.string()))
                              .toString(QUrl::FullyEncoded)
                              .toStdString();
  EXPECT_EQ(recorder.uris(), std::vector<std::string>{uri});
  EXPECT_NE(uri.find("%20"), std::string::npos);

  // An error answer opens the folder after all. The answer before it came on the same
  // connection from the same sender, so by the time that folder opens, the first answer has
  // been handled: it opened nothing.
  recorder.refuse_from_now();
  const fs::path refused = dir.path() / "elsewhere" / "2.jpg";
  ASSERT_TRUE(reveal_off_the_ui_thread(refused).has_value());
  ASSERT_TRUE(pump_events_until([&] { return opener.runs().size() >= 2; }));
  EXPECT_EQ(opener.next_run(), std::vector<std::string>{refused.parent_path().string()});
  EXPECT_EQ(opener.runs().size(), 2u) << "the file manager answered: no folder is opened";

  manager.unregisterObject(QString::fromLatin1(platform::file_manager_object));
  QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
}

TEST(RevealInExplorer, UsesTheFileManagerOnTheBusElseOpensTheFolder) {
  if (std::getenv(inner_marker) != nullptr) {
    run_inside_session();
    return;
  }
  if (::access("/usr/bin/dbus-run-session", X_OK) != 0 || ::access("/usr/bin/timeout", X_OK) != 0) {
    GTEST_SKIP() << "dbus-run-session is not installed";
  }
  TempDir dir;
  // A bus of our own with no service folders, so that no real file manager can be activated.
  const fs::path config = dir.path() / "bus.conf";
  lumora::testing::write_bytes(
      config,
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig><type>session</type><listen>unix:dir=" +
          dir.path().string() +
          "</listen>"
          "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
          "<allow own=\"*\"/><allow receive_sender=\"*\"/><allow "
          "user=\"*\"/></policy></busconfig>\n");
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const fs::path output = dir.path() / "session.txt";
  std::vector<std::string> arguments = {"/usr/bin/timeout",
                                        "-k",
                                        "5",
                                        "60",
                                        "/usr/bin/dbus-run-session",
                                        "--config-file=" + config.string(),
                                        "--",
                                        fs::read_symlink("/proc/self/exe").string(),
                                        filter};
  // The outer run's own session bus, if any, stays out: the inner run gets the new one.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with("DBUS_SESSION_BUS_ADDRESS=")) continue;
    environment.emplace_back(*entry);
  }
  environment.push_back(std::string(inner_marker) + "=1");
  const int pid = lumora::testing::child::spawn(arguments, environment, output);
  ASSERT_GE(pid, 0);
  const int status = lumora::testing::child::wait_for(pid);
  const std::string text = lumora::testing::read_bytes(output);
  if (text.find("Note: Google Test filter") == std::string::npos) {
    GTEST_SKIP() << "no session bus could be started: " << text;
  }
  ASSERT_EQ(status, 0) << text;
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}

}  // namespace
}  // namespace lumora::app
