#!/usr/bin/env bash
# Runs one check of the VS Code grammar for BRIX from editors/vscode, where
# `npm ci` (editors/vscode/install-test-tools.sh) puts the test tools. Without
# node or those tools the check is skipped with status 77, so a machine
# without npm still passes.
#
# Usage: run_editor_test.sh SOURCE_DIR grammar|splitter
set -euo pipefail

source_dir=$1
check=$2
extension_dir="$source_dir/editors/vscode"

if ! command -v node >/dev/null 2>&1 || [ ! -d "$extension_dir/node_modules/vscode-tmgrammar-test" ]; then
  echo "skipped: the grammar test tools are not installed (run editors/vscode/install-test-tools.sh)"
  exit 77
fi

cd "$extension_dir"
case $check in
  # The scope assertions of every tests/editor/*.brix file; the tool expands
  # the quoted pattern itself.
  grammar) exec npx --no vscode-tmgrammar-test "$source_dir/tests/editor/*.brix" ;;
  # Every BRIX program of the tree nests the same for the grammar and for
  # the splitter.
  splitter) exec node "$source_dir/tests/editor/splitter_agreement.js" "$source_dir" ;;
  *) echo "unknown check: $check" >&2; exit 2 ;;
esac
