#include "platform/gdi/font_match.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/kernel/ansi.h"

namespace win16::gdi::fonts {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return ansi::EqualNoCase(a.data(), a.size(), b.data(), b.size());
}

struct StyleWord {
  std::string_view word;
  int weight;  // 0: leaves the weight alone
  bool italic;
};
// Entries must be single words: ReadRequest compares them with what follows the last space of the
// name.
constexpr std::array kStyleWords{
    StyleWord{"Bold", FW_BOLD, false},      StyleWord{"Italic", 0, true},
    StyleWord{"Oblique", 0, true},          StyleWord{"Regular", FW_NORMAL, false},
    StyleWord{"Normal", FW_NORMAL, false},  StyleWord{"Light", FW_LIGHT, false},
    StyleWord{"Medium", FW_MEDIUM, false},  StyleWord{"Semibold", FW_SEMIBOLD, false},
    StyleWord{"Demibold", FW_SEMIBOLD, false}, StyleWord{"Black", FW_HEAVY, false},
    StyleWord{"Heavy", FW_HEAVY, false},
};

// The platform's own faces and the fonts that stand in for them here.
struct Alias {
  std::string_view face;
  std::string_view family;
};
// Names are compared whole and without regard to case, after the style words are gone.
constexpr std::array kAliases{
    Alias{"Arial", "Liberation Sans"},         Alias{"Helv", "Liberation Sans"},
    Alias{"Helvetica", "Liberation Sans"},     Alias{"MS Sans Serif", "Liberation Sans"},
    Alias{"System", "Liberation Sans"},        Alias{"Times New Roman", "Liberation Serif"},
    Alias{"Tms Rmn", "Liberation Serif"},      Alias{"MS Serif", "Liberation Serif"},
    Alias{"Times", "Liberation Serif"},        Alias{"Courier New", "Liberation Mono"},
    Alias{"Courier", "Liberation Mono"},       Alias{"Fixedsys", "Liberation Mono"},
    Alias{"Terminal", "Liberation Mono"},
};

// A missing face falls back to one of the same kind: serif for FF_ROMAN,
// fixed pitch for FF_MODERN or FIXED_PITCH, sans-serif otherwise.
std::vector<std::string> FallbackFamilies(BYTE pitchAndFamily) {
  // The high four bits hold the family and the low two the pitch. Roman is tested first, so a
  // fixed-pitch roman request gets a serif font. The second name in each list is fontconfig's
  // generic one, for when the first is not installed.
  const BYTE family = pitchAndFamily & 0xF0;
  if (family == FF_ROMAN) return {"Liberation Serif", "serif"};
  if (family == FF_MODERN || (pitchAndFamily & 0x03) == FIXED_PITCH) return {"Liberation Mono", "monospace"};
  return {"Liberation Sans", "sans-serif"};
}

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// fontconfig's configuration is loaded once and kept for the life of the
// process: reloading it per match would cost a scan of the font directories.
bool FontconfigReady() {
  // A failed start is remembered too: later calls do not try again.
  static const bool ready = FcInit() == FcTrue;
  return ready;
}

// The best installed match for `families` (in order of preference); with
// `exact`, nothing unless the match is of the first family.
std::optional<Choice> Match(const std::vector<std::string>& families, int weight, bool italic, bool exact) {
  if (!FontconfigReady()) return std::nullopt;
  Pattern pattern(FcPatternCreate());
  if (!pattern) return std::nullopt;
  for (const std::string& f : families) {
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(f.c_str()));
  }
  // fontconfig has its own weight scale, so the value is converted here and back below: FW_BOLD,
  // 700, becomes 200.
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Face::Open refuses faces that are not scalable.
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  // FcFontMatch expects both substitutions to have been made on the pattern, the configuration's
  // before the defaults.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return std::nullopt;

  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
  Choice c;
  c.file = reinterpret_cast<const char*>(file);
  bool sameFamily = false;
  FcChar8* name = nullptr;
  // A font may carry several family names, for instance in different languages. The first is
  // reported unless one equals the name asked for, which then takes its place.
  for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    const std::string_view n(reinterpret_cast<const char*>(name));
    if (i == 0) c.family = n;
    if (!families.empty() && SameName(n, families.front())) {
      sameFamily = true;
      c.family = n;
    }
  }
  // fontconfig offers its nearest font even when the family is not installed, so the name is what
  // tells a real match from a substitute.
  if (exact && !sameFamily) return std::nullopt;
  int index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) c.index = index;
  int fcWeight = FC_WEIGHT_REGULAR;
  if (FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &fcWeight) == FcResultMatch) {
    c.weight = FcWeightToOpenType(fcWeight);
  }
  int slant = FC_SLANT_ROMAN;
  // Oblique counts as italic.
  if (FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant) == FcResultMatch) c.italic = slant != FC_SLANT_ROMAN;
  return c;
}

}  // namespace

Request ReadRequest(const LOGFONT& lf) {
  Request r;
  r.pitchAndFamily = lf.lfPitchAndFamily;
  r.italic = lf.lfItalic != 0;
  // Zero or a negative weight means no preference and becomes normal; larger values stop at 1000.
  r.weight = lf.lfWeight > 0 ? std::min<int>(lf.lfWeight, 1000) : FW_NORMAL;

  // The name may fill the whole array without a terminator, so the size bounds the scan.
  size_t len = 0;
  while (len < sizeof lf.lfFaceName && lf.lfFaceName[len]) ++len;
  std::string_view face(lf.lfFaceName, len);
  auto trim = [](std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  };
  face = trim(face);
  // Style words come at the end of a full face name: "Arial Bold Italic".
  for (bool found = true; found;) {
    // Takes one word off the end per round. "Arial Bold Italic" loses Italic, which sets the
    // slant, then Bold, which sets 700; "Arial" has no space left, so the loop ends. A name that
    // is just a style word therefore stays a family.
    found = false;
    const size_t space = face.rfind(' ');
    if (space == std::string_view::npos) break;
    const std::string_view last = face.substr(space + 1);
    for (const StyleWord& w : kStyleWords) {
      if (!SameName(last, w.word)) continue;
      // A weight in the name overrides lfWeight. Words are read from the right, so with two
      // weights the left one wins.
      if (w.weight) r.weight = w.weight;
      if (w.italic) r.italic = true;
      face = trim(face.substr(0, space));
      found = true;
      break;
    }
  }
  r.family = face;
  return r;
}

// A name without an alias comes back unchanged; whether it is installed is for Match to find out.
std::string InstalledFamily(const std::string& family) {
  for (const Alias& a : kAliases) {
    if (SameName(family, a.face)) return std::string(a.family);
  }
  return family;
}

// Entries are never erased, so the reference stays valid for the life of the process.
const Choice& Choose(const Request& request) {
  using Key = std::tuple<std::string, int, bool, BYTE>;
  static auto* cache = new std::map<Key, Choice>;  // kept for the process, like fontconfig's own state
  std::string folded = request.family;
  // "ARIAL" and "arial" share one entry. Pitch and family are in the key because they decide the
  // fallback.
  for (char& ch : folded) ch = static_cast<char>(ansi::ToUpper(static_cast<uint8_t>(ch)));
  const Key key{folded, request.weight, request.italic, request.pitchAndFamily};
  if (auto it = cache->find(key); it != cache->end()) return it->second;

  std::optional<Choice> c;
  if (!request.family.empty()) c = Match({InstalledFamily(request.family)}, request.weight, request.italic, true);
  if (!c) {
    c = Match(FallbackFamilies(request.pitchAndFamily), request.weight, request.italic, false);
    // With no font at all an empty Choice is cached, so the search is not repeated.
    if (!c) c = Choice{};
    // Marked only when a named family was not found; a request without a name has nothing to fall
    // back from.
    c->fallback = !request.family.empty();
  }
  return cache->emplace(key, *c).first->second;
}

}  // namespace win16::gdi::fonts
