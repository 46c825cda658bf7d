#!/bin/sh
# Installs the Debian packages that brevinor needs, when any of them is missing.
# As root it runs apt-get; otherwise it prints the exact line to run and stops.
# The argument names the set:
#   run    what building the four programs and running brevinor need (`make run`,
#          `make install`): no test tool, no browser, no print system
#   package  the run set and what `make package` needs besides: dpkg-dev
#          (dpkg-shlibdeps works out the package's dependencies) and file (with
#          which CPack tells the programs among the files)
#   test   (the default) all of that and everything `make test` runs
#   bench  the test set, valgrind, which counts the instructions of
#          bench/terminal_bytes, and GNU time, with which bench/site_weight
#          reads pagefind's peak memory
#   web    what `make web` needs: CMake, Ninja, Python 3, the console fonts, patch,
#          and Debian's emscripten, which builds the program for a web browser
#   fuzz   only what `make fuzz` needs: clang with its libFuzzer runtime (clang 16,
#          whose C++20 library support the code needs), so that the normal build
#          and `make test` never need clang
set -eu
set_name=${1:-test}
case $set_name in
  run|package|test|bench|web|fuzz) ;;
  *) echo "setup.sh: no set \"$set_name\" (run, package, test, bench, web or fuzz)" >&2; exit 2 ;;
esac
# Building and running: CMake, Ninja and g++; terminfo's headers (libncurses-dev);
# libarchive-dev reads archives as disks; libpng-dev writes brevinor-shot's PNG
# pictures, whose font comes from console-setup-linux's VGA console fonts, read
# into the program by a Python script; pkg-config says where bash completion goes.
# lld links brevinor with the functions a session runs laid out together (the
# build falls back to the system's linker without it).
run_packages="cmake ninja-build g++ make libncurses-dev libarchive-dev pkg-config python3 libpng-dev console-setup-linux lld"
# Packaging: dpkg-dev (dpkg-shlibdeps) works out the package's dependencies, and
# CPack tells the programs among its files with file.
package_packages="dpkg-dev file"
# Testing: the packaging set (the tests build the package), GoogleTest, and Google
# Benchmark for the benchmarks' build; tmux and less run the program in a real
# terminal; zip, jlha-utils (LZH), 7zip, cpio and genisoimage make the archives
# the tests read, dosfstools and mtools the FAT images. mandoc lints the man
# pages, bash-completion completes in the tests, lintian checks the package.
# tidy checks the HTML of the pages brevinor-export writes,
# GNU parallel runs the export of a collection one disk a job, as over ssh hosts;
# chromium shows the pages to the tests headless and firefox-esr too; Node.js and npm
# install the browser tests' own npm packages (scripts/setup-web.sh). ncurses-term
# holds the terminfo entries beyond the few ncurses-base has (vt220-nam, vt320-nam)
# that the screen writer is tested on.
# emscripten builds the program for a web browser (make web), which the browser
# tests run; patch puts Debian's security fixes into the libarchive it builds.
web_packages="cmake ninja-build make python3 console-setup-linux emscripten patch"
test_packages="$package_packages emscripten patch googletest libgtest-dev libbenchmark-dev tmux less zip jlha-utils 7zip cpio genisoimage dosfstools mtools mandoc bash-completion lintian tidy parallel chromium firefox-esr ncurses-term"
packages="$run_packages"
lean=""
if [ "$set_name" = package ]; then
  packages="$packages $package_packages"
elif [ "$set_name" != run ]; then
  packages="$packages $test_packages"
  # CUPS, for a test that prints through a print system of its own (a private
  # scheduler and a raw queue): without its recommends, which a test needs none of.
  lean="cups cups-client"
  # Node.js and npm from Debian's packages, unless this machine has them already.
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    packages="$packages nodejs npm"
  fi
fi
if [ "$set_name" = bench ]; then
  packages="$packages valgrind time"
fi
if [ "$set_name" = web ]; then
  packages="$web_packages"
  lean=""
fi
if [ "$set_name" = fuzz ]; then
  packages="cmake ninja-build make python3 libncurses-dev libarchive-dev libpng-dev console-setup-linux clang-16 libclang-rt-16-dev"
  lean=""
fi
absent() {
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      printf ' %s' "$package"
    fi
  done
}
missing=$(absent $packages)
missing_lean=$(absent $lean)
[ -z "$missing$missing_lean" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "brevinor needs these Debian packages:$missing$missing_lean"
  [ -n "$missing" ] && echo "Install them with:  sudo apt-get install -y$missing"
  [ -n "$missing_lean" ] && echo "and:  sudo apt-get install -y --no-install-recommends$missing_lean"
  exit 1
fi
echo "Installing:$missing$missing_lean"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
[ -z "$missing" ] || apt-get install -y -q $missing
[ -z "$missing_lean" ] || apt-get install -y -q --no-install-recommends $missing_lean
