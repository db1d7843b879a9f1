#include "lumora/app/platform/shell.hpp"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>
#include <thread>

#include <fmt/core.h>

namespace lumora::app::platform {
namespace {

namespace fs = std::filesystem;

// File names are bytes; Qt's file-name codec turns them into text and back.
QString decode_name(const std::string& bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

fs::path absolute_path(const fs::path& path) {
  if (path.is_absolute()) return path;
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  // Without a working folder the "./" prefix keeps a leading "-" from being an option.
  return error ? fs::path(".") / path : absolute;
}

bool file_manager_on_bus(QDBusConnection& bus) {
  QDBusConnectionInterface* daemon = bus.interface();
  if (daemon == nullptr) return false;
  const QString name = QString::fromLatin1(file_manager_service);
  const QDBusReply<bool> running = daemon->isServiceRegistered(name);
  if (running.isValid() && running.value()) return true;
  const QDBusReply<QStringList> activatable = daemon->call(QStringLiteral("ListActivatableNames"));
  return activatable.isValid() && activatable.value().contains(name);
}

constexpr int show_items_timeout_ms = 10'000;

}  // namespace

Result<void> start_detached(const std::string& program, const std::vector<std::string>& arguments) {
  // `program` itself when it is an absolute path, else the first executable of that name on PATH.
  const QString found = QStandardPaths::findExecutable(decode_name(program));
  if (found.isEmpty()) return fail(Error{fmt::format("could not start {}: not found", program)});
  std::string path = QFile::encodeName(found).toStdString();
  std::vector<std::string> args = {path};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : args) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // the window's sockets stay ours
  // Every signal as a freshly started program has it, whatever this process ignores or
  // blocks; a session of its own, so a Ctrl-C meant for us leaves it running.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSIGDEF |
                                                           POSIX_SPAWN_SETSIGMASK |
                                                           POSIX_SPAWN_SETSID));
  // Unlike fork, posix_spawn shares our memory until the exec instead of marking every page
  // copy-on-write, which cost the UI thread a fault per page of its window afterwards.
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return fail(Error{fmt::format("could not start {}: {}", program,
                                  std::generic_category().message(spawned))});
  }
  // Not waited for here; a thread of its own collects its exit so no zombie stays behind.
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the program still runs; only its exit stays uncollected until ours.
  }
  return {};
}

Result<void> open_with_shell(const fs::path& target) {
  return start_detached("xdg-open", {absolute_path(target).string()});
}

Result<void> reveal_in_explorer(const fs::path& path) {
  const fs::path file = absolute_path(path);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !file_manager_on_bus(bus)) return open_with_shell(file.parent_path());

  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromLatin1(file_manager_service), QString::fromLatin1(file_manager_object),
      QString::fromLatin1(file_manager_service), QStringLiteral("ShowItems"));
  const QString uri = QUrl::fromLocalFile(decode_name(file.string())).toString(QUrl::FullyEncoded);
  call << QStringList{uri} << QString();
  // Called off the UI thread: the answer is waited for there, and an error falls back to the
  // folder.
  const QDBusMessage answer = bus.call(call, QDBus::Block, show_items_timeout_ms);
  if (answer.type() == QDBusMessage::ErrorMessage) return open_with_shell(file.parent_path());
  return {};
}

fs::path default_pictures_dir(const Environment& environment) {
  std::optional<std::string> home;
  if (environment.variable) home = environment.variable("HOME");
  if (!home) return "Pictures";
  return fs::path(*home) / "Pictures";
}

fs::path default_pictures_dir() { return default_pictures_dir(system_environment()); }

}  // namespace lumora::app::platform
