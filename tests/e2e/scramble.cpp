// Prints the stored form of a password, so the end-to-end runs can write a
// protected settings file the way the change dialog would.
#include <cstdio>
#include <cstring>

#include "shell/password.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::strlen(argv[1]) > 20) return 2;
  char text[21];
  lstrcpyn(text, argv[1], sizeof text);
  ConvertString(text);
  std::fputs(text, stdout);
  return 0;
}
