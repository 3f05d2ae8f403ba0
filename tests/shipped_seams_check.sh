#!/bin/sh
# The shipped program holds none of the test seams: the symbols of each
# program given name nothing of the test library (platform/testing.h), and
# the layer's hook point is there, so the look was at a program with symbols.
# Exits 77 (skipped) without nm.
set -u
nm=$(command -v nm) || exit 77
for program in "$@"; do
  syms=$("$nm" -C "$program") || exit 1
  if ! printf '%s\n' "$syms" | grep -q 'win16::seams::Current'; then
    echo "$program: no symbols of the layer to look at" >&2
    exit 1
  fi
  if printf '%s\n' "$syms" | grep -E 'testing::|TestSeams'; then
    echo "$program holds test seams" >&2
    exit 1
  fi
done
