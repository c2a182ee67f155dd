#!/usr/bin/env bash
# Regenerates mesh_vectors.txt from the npm packages japanmesh and jismesh-js, installed into a temporary folder
# (nothing is installed into the source tree). Needs node and npm.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm init -y >/dev/null && npm install --silent --no-audit --no-fund japanmesh@1.3.3 jismesh-js@0.2.0 >/dev/null)
NODE_PATH="$tmp/node_modules" node "$here/mesh_vectors.js" >"$here/mesh_vectors.txt"
echo "wrote $(grep -vc '^#' "$here/mesh_vectors.txt") points to $here/mesh_vectors.txt"
