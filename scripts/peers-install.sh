#!/usr/bin/env bash
# Installs the third-party S7 peers of the tests into tests/peers/node_modules: the Snap7 server,
# which node-snap7 builds from its sources with node-gyp, and the pure-JS client nodes7. Packages
# come from Debian and the npm registry only: node-gyp takes the Node headers from /usr instead of
# downloading them, and prebuild-install is told to build from source instead of fetching a binary.
set -euo pipefail
cd "$(dirname "$0")/.."

# Installed from this very lock file before (the stamp is its copy): nothing to do.
stempel=tests/peers/node_modules/.zantro-package-lock.json
if [ -f tests/peers/node_modules/node-snap7/build/Release/node_snap7.node ] &&
   [ -f tests/peers/node_modules/nodes7/nodeS7.js ] && cmp -s "$stempel" tests/peers/package-lock.json; then
  echo "S7 test peers already installed in tests/peers/node_modules"
  exit 0
fi

fehlt=()
command -v node >/dev/null 2>&1 || fehlt+=(nodejs)
command -v npm >/dev/null 2>&1 || fehlt+=(npm)
[ -f /usr/include/node/node_version.h ] || [ -f /usr/include/nodejs/src/node_version.h ] || fehlt+=(libnode-dev)
command -v python3 >/dev/null 2>&1 || fehlt+=(python3)
command -v make >/dev/null 2>&1 || fehlt+=(make)
command -v g++ >/dev/null 2>&1 || fehlt+=(g++)
if [ "${#fehlt[@]}" -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${fehlt[@]}"
fi

cd tests/peers
export npm_config_nodedir=/usr
export npm_config_build_from_source=true
npm ci --no-audit --no-fund
test -f node_modules/node-snap7/build/Release/node_snap7.node
test -f node_modules/nodes7/nodeS7.js
cp package-lock.json node_modules/.zantro-package-lock.json
echo "S7 test peers installed in tests/peers/node_modules"
