#!/bin/sh
# Installs what the browser tests drive the web pages with: puppeteer-core and
# axe-core from the npm registry, and pagefind, which indexes the exported
# sites for their search (its indexer binary comes in its platform's package,
# @pagefind/linux-x64, so --ignore-scripts leaves it working), and eslint and
# stylelint, which check the pages' script and style (src/web/assets), exactly as
# tests/web/package-lock.json pins them, into build/web-tools (node_modules
# there; the tests run node_modules/.bin/pagefind). Runs `npm ci` only when the
# lock differs from the one installed last. The browsers themselves (chromium,
# firefox-esr) and Node.js are Debian packages that scripts/setup.sh installs.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
tools="$here/build/web-tools"
lock="$here/tests/web/package-lock.json"
if [ -f "$tools/installed.lock" ] && cmp -s "$lock" "$tools/installed.lock" &&
   [ -d "$tools/node_modules/puppeteer-core" ] && [ -x "$tools/node_modules/.bin/pagefind" ]; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "setup-web.sh: npm is missing: scripts/setup.sh installs Debian's nodejs and npm" >&2
  exit 1
fi
mkdir -p "$tools"
rm -f "$tools/installed.lock"
cp "$here/tests/web/package.json" "$lock" "$tools/"
echo "Installing the browser tests' npm packages into $tools (npm ci)"
(cd "$tools" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
cp "$lock" "$tools/installed.lock"
