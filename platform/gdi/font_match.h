// Internal: the font mapper. Turns a LOGFONT's face name, weight and slant
// into an installed font file, the way the platform's mapper chooses: the
// platform's face names go to their metric-compatible substitutes ("Arial" is
// Liberation Sans), a face that is not installed falls back to a face of the
// same kind and weight, never to nothing.
#pragma once

#include <string>

#include "platform/win16.h"

namespace win16::gdi::fonts {

// What a request asks for once its face name has been read: "Arial Bold" is
// family "Arial" at weight 700.
struct Request {
  std::string family;  // the face name less its style words
  int weight = FW_NORMAL;
  bool italic = false;
  BYTE pitchAndFamily = 0;
};

struct Choice {
  std::string file;  // empty only when the machine has no usable font at all
  int index = 0;     // the face within the file
  std::string family;
  int weight = FW_NORMAL;  // of the chosen face, 100 to 900
  bool italic = false;     // the chosen face is italic
  bool fallback = false;   // the requested face is not installed
};

// Weight 0 is normal unless the face name names a weight; style words in the
// name win over the fields, since the name picks that face.
Request ReadRequest(const LOGFONT& lf);
// The family that a platform face name is installed as here ("Helv" is
// Liberation Sans); other names come back as they are.
std::string InstalledFamily(const std::string& family);
// Cached: asking again for the same request costs a map look-up.
const Choice& Choose(const Request& request);

}  // namespace win16::gdi::fonts
