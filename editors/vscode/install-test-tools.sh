#!/usr/bin/env bash
# Installs what the grammar tests of the VS Code extension need: node and npm
# (from the system's packages, when missing; this part needs root) and the
# pinned test tools of package-lock.json in editors/vscode/node_modules.
set -euo pipefail
cd "$(dirname "$0")"

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq nodejs npm
fi

# `npm ci` installs exactly the locked versions and starts from an empty
# node_modules every time.
npm ci --no-audit --no-fund
