// Reading the settings at the start of a run (the four reads GetIniSettings
// makes) from settings files of blank lines up to 100 MB: the reads stop at
// the settings file's limit, so a huge file costs no more than one at it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "display/settings.h"
#include "platform/win16.h"
#include "shell/skeleton.h"

namespace {

constexpr char kSettings[] =
    "[ScreenSaver.Marvisto]\r\nSpeed=7\r\nCurrent Quote=3\r\nPWProtected=0\r\n"
    "QuoteHost=http://localhost:8080/quotes.html\r\n";

// A folder of the benchmark's own holding control.ini: `bytes` of blank
// lines, with the settings before them or after them (where every read walks
// all the lines that are read).
class SettingsFile {
 public:
  SettingsFile(size_t bytes, bool settingsLast) {
    char tmpl[] = "/tmp/marvisto-profile-bench-XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::ofstream out(dir_ + "/control.ini", std::ios::binary);
    if (!settingsLast) out << kSettings;
    const std::string block(1 << 20, '\n');
    for (size_t left = bytes; left > 0;) {
      const size_t n = left < block.size() ? left : block.size();
      out.write(block.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
    if (settingsLast) out << kSettings;
  }
  ~SettingsFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

void BM_ReadSettings(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  const bool last = state.range(1) != 0;
  const SettingsFile file(bytes, last);
  setenv("MARVISTO_WINDIR", file.dir().c_str(), 1);
  hMainInstance = 1;
  lstrcpy(szAppName, "ScreenSaver.Marvisto");
  GetIniEntries();
  for (auto _ : state) {
    GetIniSettings();
    benchmark::DoNotOptimize(wElapse);
  }
  // Settings behind the read limit are not seen: the defaults stand.
  const bool seen = !last || bytes + sizeof kSettings <= 16u << 20;
  if (wElapse != (seen ? 7 : 5) || iCurQuoteNum != (seen ? 3 : 0)) state.SkipWithError("the settings were not read");
  unsetenv("MARVISTO_WINDIR");
}
BENCHMARK(BM_ReadSettings)
    ->ArgsProduct({{0, 1 << 20, 16 << 20, 100'000'000}, {0, 1}})
    ->ArgNames({"bytes", "settings_last"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
