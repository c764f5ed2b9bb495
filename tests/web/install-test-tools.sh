#!/usr/bin/env bash
# Installs what the browser test needs: Debian's chromium and emscripten
# (when missing; this part needs root), node and npm, and the pinned
# playwright-core of package-lock.json in tests/web/node_modules, which
# drives the installed Chromium. No browser is ever downloaded.
set -euo pipefail
cd "$(dirname "$0")"

missing=()
for package in chromium emscripten; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
# node and npm may come from elsewhere (NodeSource's nodejs carries npm).
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

# `npm ci` installs exactly the locked versions and starts from an empty
# node_modules every time; playwright-core has no browser download step.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
