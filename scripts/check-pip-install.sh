#!/usr/bin/env bash
# pip install of the source tree, offline, as docs/python.md tells: into a fresh
# venv made with --system-site-packages, and into a user site. Each installed
# module must import from where it was installed and do its work.
#   bash scripts/check-pip-install.sh SOURCE_DIR BUILD_DIR [PYTHON]
# BUILD_DIR is a configured CMake build folder that makes the module (CTest
# passes its own), so that pip only packages what is built there.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
python=${3:-/usr/bin/python3}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset PYTHONPATH
# No index at all: everything must come from the system's packages.
export PIP_NO_INDEX=1 PIP_NO_CACHE_DIR=1 PIP_DISABLE_PIP_VERSION_CHECK=1
export TONARA_CMAKE_BUILD_DIR="$build_dir"

version=$(cat "$build_dir/tonara-version.txt")

check_module() { # PYTHON INSTALLED_UNDER
  (cd "$work" && "$1" - "$2" "$version" <<'PY'
import pathlib, sys, warnings
import tonara
where, version = sys.argv[1:]
assert tonara.__file__.startswith(where), f"{tonara.__file__} is not under {where}"
assert tonara.__version__ == version, tonara.__version__
assert pathlib.Path(tonara.__file__).with_name("tonara.pyi").exists()
table = [(3, 33.3, 0), (5, 20, 0)]
assert tonara.analyse(tonara.synthesize(table)) == table
assert tonara.figures(tonara.synthesize(table))["thd_highest_order"] == 99
print("tonara", tonara.__version__, "from", tonara.__file__)
PY
  )
}

"$python" -m venv --system-site-packages "$work/venv"
(cd "$source_dir" && "$work/venv/bin/python" -m pip install --no-build-isolation -q .)
check_module "$work/venv/bin/python" "$work/venv"

# The user site, as a person without a venv installs it (Debian marks the
# system's interpreter as managed by apt, hence --break-system-packages).
export PYTHONUSERBASE="$work/user"
(cd "$source_dir" && "$python" -m pip install --user --break-system-packages --no-build-isolation -q .)
check_module "$python" "$work/user"
