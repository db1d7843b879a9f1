/*
 * Checks where the application's configuration, settings, cache, legacy and data folders lie for a
 * given environment. The environment is passed in as two lookups, one for variables and one for
 * the passwd home, so the tests need not touch the real process environment. One table covers the
 * folder functions side by side, and further tests cover repeated lookups and the known-folder set
 * beneath them.
 */
#include "lumora/core/settings/app_dirs.hpp"

#include <gtest/gtest.h>

#include "settings/support.hpp"

namespace lumora {
namespace {

using testing::environment_of;
using Path = std::optional<std::filesystem::path>;

// An empty Path means that the function must return no folder; it does not stand for an empty
// path.
struct FolderRow {
  const char* name;
  Environment environment;
  Path config;
  Path settings;
  Path cache;
  Path legacy;
  Path data;
};

TEST(AppDirs, FollowsTheEnvironment) {
  // A variable counts only if it holds an absolute path; otherwise the next source is tried, from
  // the XDG variable to HOME to the passwd entry. Configuration and cache stand or fall together:
  // with no home and only XDG_CONFIG_HOME set, even config_dir gives nothing. In the last row both
  // XDG folders are set, so these two resolve, but the legacy folder is still absent although
  // "/cfg" is known, because it also needs a home.
  const FolderRow rows[] = {
      {"home only gives the dot folders", environment_of({{"HOME", "/home/u"}}),
       "/home/u/.config/lumoraapp/Lumora/config",
       "/home/u/.config/lumoraapp/Lumora/config/settings.json",
       "/home/u/.cache/lumoraapp/Lumora/cache", "/home/u/.config/Lumora",
       "/home/u/.local/share/lumoraapp/Lumora"},
      {"absolute XDG folders win over home",
       environment_of({{"HOME", "/home/u"},
                       {"XDG_CONFIG_HOME", "/cfg"},
                       {"XDG_CACHE_HOME", "/var/cache/u"},
                       {"XDG_DATA_HOME", "/data"}}),
       "/cfg/lumoraapp/Lumora/config", "/cfg/lumoraapp/Lumora/config/settings.json",
       "/var/cache/u/lumoraapp/Lumora/cache", "/cfg/Lumora", "/data/lumoraapp/Lumora"},
      {"relative and empty XDG folders are ignored",
       environment_of({{"HOME", "/home/u"},
                       {"XDG_CONFIG_HOME", "relative/cfg"},
                       {"XDG_CACHE_HOME", ""},
                       {"XDG_DATA_HOME", "./data"}}),
       "/home/u/.config/lumoraapp/Lumora/config",
       "/home/u/.config/lumoraapp/Lumora/config/settings.json",
       "/home/u/.cache/lumoraapp/Lumora/cache", "/home/u/.config/Lumora",
       "/home/u/.local/share/lumoraapp/Lumora"},
      {"without HOME the passwd entry is the home", environment_of({}, "/home/pw"),
       "/home/pw/.config/lumoraapp/Lumora/config",
       "/home/pw/.config/lumoraapp/Lumora/config/settings.json",
       "/home/pw/.cache/lumoraapp/Lumora/cache", "/home/pw/.config/Lumora",
       "/home/pw/.local/share/lumoraapp/Lumora"},
      {"a relative HOME falls back to the passwd entry",
       environment_of({{"HOME", "home/u"}}, "/home/pw"), "/home/pw/.config/lumoraapp/Lumora/config",
       "/home/pw/.config/lumoraapp/Lumora/config/settings.json",
       "/home/pw/.cache/lumoraapp/Lumora/cache", "/home/pw/.config/Lumora",
       "/home/pw/.local/share/lumoraapp/Lumora"},
      {"no home at all gives no folder", environment_of({}), std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt},
      {"without home, a config folder alone gives no AppDirs",
       environment_of({{"XDG_CONFIG_HOME", "/cfg"}}), std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt},
      {"without home, both XDG folders give AppDirs but no base folders",
       environment_of({{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_CACHE_HOME", "/cache"}}),
       "/cfg/lumoraapp/Lumora/config", "/cfg/lumoraapp/Lumora/config/settings.json",
       "/cache/lumoraapp/Lumora/cache", std::nullopt, std::nullopt},
  };
  // The five functions get the same environment, so a row also shows that they agree, for instance
  // that the settings file lies inside the configuration folder.
  for (const FolderRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(config_dir(row.environment), row.config);
    EXPECT_EQ(settings_path(row.environment), row.settings);
    EXPECT_EQ(cache_dir(row.environment), row.cache);
    EXPECT_EQ(legacy_data_dir(row.environment), row.legacy);
    EXPECT_EQ(data_dir(row.environment), row.data);
  }
}

TEST(AppDirs, AsksTheEnvironmentOnEveryCall) {
  int lookups = 0;
  // The lambda counts through a reference to lookups, which must outlive the environment. Only
  // HOME has a value, so the other variables are looked up and found absent.
  const Environment environment{
      .variable = [&lookups](std::string_view name) -> std::optional<std::string> {
        ++lookups;
        if (name == "HOME") return "/home/u";
        return std::nullopt;
      },
      .passwd_home = [] { return std::optional<std::string>(); },
  };
  const auto first = config_dir(environment);
  const int after_first = lookups;
  EXPECT_EQ(config_dir(environment), first);
  // Guards the check below: if the environment were never asked, 0 would equal 2 * 0 and the test
  // would pass without proving anything.
  EXPECT_GT(after_first, 0);
  // A second call must make as many lookups as the first. A result cached between calls would
  // leave the count at after_first, and later changes to the environment would go unseen.
  EXPECT_EQ(lookups, 2 * after_first);
}

TEST(AppDirs, KnownFoldersNeedAllThree) {
  // Each folder is resolved on its own: roaming falls back to ".config" under the home, while
  // local takes the XDG cache folder as given.
  EXPECT_EQ(known_folder_dirs(environment_of({{"HOME", "/h"}, {"XDG_CACHE_HOME", "/c"}})),
            (KnownFolders{.profile = "/h", .roaming = "/h/.config", .local = "/c"}));
  // Both XDG folders are known here, yet without a profile folder the whole set is refused; no
  // partly filled one is returned.
  EXPECT_EQ(
      known_folder_dirs(environment_of({{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_CACHE_HOME", "/c"}})),
      std::nullopt);
}

}  // namespace
}  // namespace lumora
