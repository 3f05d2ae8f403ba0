# Sourced by the end-to-end scripts: counted checks, printed one a line.
#   expect WHAT COMMAND...   runs COMMAND; ok when it succeeds, FAIL otherwise
passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok   - $*"; }
bad() { failed=$((failed + 1)); echo "FAIL - $*"; }
expect() { local what=$1; shift; if "$@"; then ok "$what"; else bad "$what"; fi; }
