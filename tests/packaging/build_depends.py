#!/usr/bin/python3
"""Build-Depends names exactly what the package's build uses.

The product's CMake files are configured as the package build configures them
(tests off) with a Debian build's PATH; then:
- every pkg-config module they require must come from a package that
  Build-Depends names (the module's .pc file is what the build asks for, so
  its own package is named, not one that happens to pull it in);
- every program they found (the cache's paths to executables) must come from
  build-essential or an Essential package (implied for every Debian build), or
  from a named package: its own, or one that the package named for the
  command, or the package of a module that names the program, depends on;
- every named package must give the build one of those (debhelper-compat:
  debian/rules runs dh);
- every named package is in scripts/setup's build or package group (the one
  list of the project's packages).

  build_depends.py SOURCE_DIR [--control FILE]
Prints one line per finding and exits 1 when there is one.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

DEBIAN_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"


def build_depends(control_text):
    field, lines = None, []
    for line in control_text.split("\n\n", 1)[0].splitlines():
        if line[:1] in (" ", "\t"):
            if field == "build-depends":
                lines.append(line)
            continue
        name, _, value = line.partition(":")
        field = name.strip().lower()
        if field == "build-depends":
            lines.append(value)
    names = []
    for item in " ".join(lines).split(","):
        item = re.sub(r"\([^)]*\)|\[[^]]*\]|<[^>]*>", "", item).strip()
        if not item:
            continue
        if "|" in item:
            raise SystemExit(f"build_depends: alternatives ({item}) are not something this check can judge")
        names.append(item.split(":")[0])
    return names


def dpkg_owner(path):
    candidates = [path, os.path.realpath(path)]
    for p in list(candidates):
        if p.startswith("/usr/"):
            candidates.append(p[4:])
        elif p.startswith(("/bin/", "/sbin/", "/lib")):
            candidates.append("/usr" + p)
    for p in candidates:
        r = subprocess.run(["dpkg-query", "-S", p], capture_output=True, text=True)
        for line in r.stdout.splitlines():
            pkgs, _, owned = line.rpartition(": ")
            if owned == p and "diversion" not in pkgs:
                return pkgs.split(",")[0].strip().split(":")[0]
    return None


class Installed:
    """Depends, Pre-Depends and Provides of the installed packages."""

    def __init__(self):
        out = subprocess.run(
            ["dpkg-query", "-W", "-f", "${Package}\t${Status}\t${Essential}\t${Pre-Depends}, ${Depends}\t${Provides}\n"],
            capture_output=True, text=True, check=True).stdout
        self.depends, self.provides, self.essential = {}, {}, set()
        for line in out.splitlines():
            pkg, status, essential, depends, provides = line.split("\t")
            if not status.endswith(" installed"):
                continue
            self.depends[pkg] = [[re.sub(r"\(.*?\)|:\S+", "", a).strip() for a in d.split("|")]
                                 for d in depends.split(",") if d.strip()]
            for v in provides.split(","):
                v = re.sub(r"\(.*?\)", "", v).strip()
                if v:
                    self.provides.setdefault(v, []).append(pkg)
            if essential == "yes":
                self.essential.add(pkg)

    def resolve(self, name):
        return [name] if name in self.depends else self.provides.get(name, [])

    def closure(self, roots):
        seen, todo = set(), list(roots)
        while todo:
            for pkg in self.resolve(todo.pop()):
                if pkg in seen:
                    continue
                seen.add(pkg)
                for alternatives in self.depends[pkg]:
                    todo.extend(a for a in alternatives if self.resolve(a))
        return seen


def configure(src):
    """Module names and program paths of the product's configure step."""
    with tempfile.TemporaryDirectory(prefix="marvisto-build-depends.") as build:
        env = dict(os.environ, PATH=DEBIAN_PATH)
        for var in ("PKG_CONFIG_PATH", "CMAKE_PREFIX_PATH", "CC", "CXX"):
            env.pop(var, None)
        r = subprocess.run(["cmake", "-S", src, "-B", build, "-DMARVISTO_TESTS=OFF"],
                           capture_output=True, text=True, env=env)
        if r.returncode != 0:
            raise SystemExit("build_depends: the configure step failed:\n" + r.stdout[-2000:] + r.stderr[-2000:])
        modules, programs = set(), set()
        keywords = {"REQUIRED", "QUIET", "IMPORTED_TARGET", "GLOBAL", "NO_CMAKE_PATH", "NO_CMAKE_ENVIRONMENT_PATH"}
        with open(os.path.join(build, "CMakeCache.txt")) as cache:
            for line in cache:
                m = re.match(r"([^#/][^:]*):([A-Z]+)=(.*)$", line.rstrip("\n"))
                if not m:
                    continue
                key, kind, value = m.groups()
                if key.startswith("__pkg_config_arguments_"):
                    for arg in value.split(";"):
                        if arg and arg not in keywords:
                            modules.add(re.split(r"[<>=]", arg)[0].strip())
                elif kind in ("FILEPATH", "INTERNAL") and value.startswith("/") and ";" not in value \
                        and not key.startswith("pkgcfg_lib_") and os.path.isfile(value) \
                        and os.access(value, os.X_OK) and ".so" not in os.path.basename(value):
                    programs.add(value)
        pcfiles = {}
        for module in sorted(modules):
            r = subprocess.run(["pkg-config", "--path", module], capture_output=True, text=True, env=env)
            pcfiles[module] = r.stdout.strip() if r.returncode == 0 else None
        return pcfiles, sorted(programs)


def module_variables(module):
    env = dict(os.environ, PATH=DEBIAN_PATH)
    names = subprocess.run(["pkg-config", "--print-variables", module], capture_output=True, text=True,
                           env=env).stdout.split()
    return {subprocess.run(["pkg-config", "--variable=" + v, module], capture_output=True, text=True,
                           env=env).stdout.strip() for v in names}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("src")
    ap.add_argument("--control")
    args = ap.parse_args()
    src = os.path.realpath(args.src)
    with open(args.control or os.path.join(src, "debian/control")) as f:
        named = build_depends(f.read())
    with open(os.path.join(src, "debian/rules")) as f:
        runs_dh = re.search(r"^\s+dh\s", f.read(), re.M) is not None

    installed = Installed()
    implied = installed.closure(["build-essential"]) | installed.essential
    pcfiles, programs = configure(src)
    findings = []
    uses = {}  # named package -> what of the build it gives
    modules_of = {}

    named_set = set(named)
    for module, pc in pcfiles.items():
        owner = dpkg_owner(pc) if pc else None
        if owner is None:
            findings.append(f"pkg-config module {module} ({pc or 'not found'}) comes from no Debian package")
        elif owner not in named_set:
            findings.append(f"pkg-config module {module} comes from {owner}, which Build-Depends does not name")
        else:
            uses.setdefault(owner, []).append(f"module {module}")
            modules_of.setdefault(owner, []).append(module)
    closures = {n: installed.closure([n]) for n in named}
    for program in programs:
        owner = dpkg_owner(program)
        if owner is None:
            findings.append(f"program {program} comes from no Debian package")
            continue
        if owner in implied and owner not in named_set:
            continue
        # The package named for the command may bring it through its own
        # dependencies (python3 -> python3-minimal); so may the package of a
        # module that names the program (wayland-scanner.pc).
        command = re.sub(r"\.\d+$", "", os.path.basename(program))
        givers = [n for n in named if n == owner] or \
            [n for n in named if n == command and owner in closures[n]] or \
            [n for n in named if any(program in module_variables(m) for m in modules_of.get(n, []))
             and any(owner in alternatives for alternatives in installed.depends.get(n, []))]
        if not givers:
            findings.append(f"program {program} comes from {owner}, which no package Build-Depends names brings")
        for n in givers:
            uses.setdefault(n, []).append(f"program {program}")
    if "debhelper-compat" in named_set and runs_dh:
        uses.setdefault("debhelper-compat", []).append("dh in debian/rules")
    for n in named:
        if n not in uses:
            findings.append(f"Build-Depends names {n}, which gives the build nothing it uses")

    listed = subprocess.run([os.path.join(src, "scripts/setup"), "--print", "build", "package"],
                            capture_output=True, text=True, check=True).stdout.split()
    for n in named:
        if n not in listed and not set(installed.provides.get(n, [])) & set(listed):
            findings.append(f"Build-Depends names {n}, which scripts/setup's build and package groups do not list")

    for n in named:
        print(f"  {n}: {', '.join(uses.get(n, ['-']))}")
    for f in findings:
        print(f"FAIL - {f}")
    if not findings:
        print(f"ok   - Build-Depends names the {len(named)} packages the build uses, each in scripts/setup")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
