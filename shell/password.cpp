#include "shell/password.h"

// The bytes a step may produce: no control characters or blank, none of the
// characters that the settings file's syntax uses ('=', '[', ']'), and none
// of the unassigned or control range of the ANSI set except the two quotes.
static BOOL IsStorable(BYTE r) {
  if (r <= 0x20) return FALSE;
  if (r == 0x3D || r == 0x5B || r == 0x5D) return FALSE;
  if (r <= 0x7E) return TRUE;
  if (r <= 0x90) return FALSE;
  if (r <= 0x92) return TRUE;
  return r >= 0xA0 ? TRUE : FALSE;
}

BOOL TwiddleBits(BYTE& c, INT v) {
  const BYTE r = static_cast<BYTE>(c ^ (v & 0xFF));
  if (!IsStorable(r)) return FALSE;
  c = r;
  return TRUE;
}

void Encrypt(LPSTR text) {
  const INT n = lstrlen(text);
  auto* t = reinterpret_cast<BYTE*>(text);
  for (INT i = 0; i < n; ++i) {
    BYTE c = t[i];
    TwiddleBits(c, n);
    if (i == 0) {
      TwiddleBits(c, PASSWORD_FIXED_CHAR);
    } else {
      TwiddleBits(c, i);
      TwiddleBits(c, t[i - 1]);
    }
    t[i] = c;
  }
  if (n < 2) return;
  for (INT i = static_cast<INT>(n - 1); i >= 0; --i) {
    BYTE c = t[i];
    TwiddleBits(c, n);
    if (i == n - 1) {
      TwiddleBits(c, PASSWORD_FIXED_CHAR);
    } else {
      TwiddleBits(c, i);
      TwiddleBits(c, t[i + 1]);
    }
    t[i] = c;
  }
}

void ConvertString(LPSTR text) {
  AnsiUpper(text);
  Encrypt(text);
}
