#include "lumora/app/platform/shell.hpp"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdio>
#include <optional>
#include <system_error>

#include <fmt/core.h>

namespace lumora::app::platform {
namespace {

namespace fs = std::filesystem;

// File names are bytes; Qt encodes them back with the same codec when it starts the process.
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
  QStringList list;
  for (const std::string& argument : arguments) list << decode_name(argument);
  QProcess process;
  process.setProgram(decode_name(program));
  process.setArguments(list);
  process.setStandardInputFile(QProcess::nullDevice());
  if (!process.startDetached()) {
    return fail(
        Error{fmt::format("could not start {}: {}", program, process.errorString().toStdString())});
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
