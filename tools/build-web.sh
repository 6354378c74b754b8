#!/usr/bin/env bash
# Builds scrolldemo for the browser into build/web/: the page (index.html, kurvolino.js), the
# program (scrolldemo.js and .wasm, scrolldemo.data with the two assets) and the module player
# (chiptune3/, with its licences), the screenshot for link previews, and what installs it as a
# web app: its manifest, its icons (drawn by the native make_icon) and the service worker that
# keeps its files. Debian's emscripten compiles it; npm brings the pinned player. Every address
# in the page is relative, so the folder works from any sub-folder of a static web host.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh
# (tools/run-tests.sh made the page before the stages that read it.)
prebuilt web && exit 0

tools/install-dependencies.sh web

# Debian's emscripten finds its acorn there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
cmake --preset web >/dev/null
cmake --build --preset web --target scrolldemo-web

# The pinned npm packages, installed again only when the lockfile changed.
npm_dir=build/web-npm
if ! cmp -s web/package-lock.json "$npm_dir/package-lock.json" ||
    [ ! -d "$npm_dir/node_modules/chiptune3" ]; then
    mkdir -p "$npm_dir"
    cp web/package.json web/package-lock.json "$npm_dir/"
    (cd "$npm_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi

site=build/web
rm -rf "$site"
mkdir -p "$site/chiptune3"
# The screenshot is the page's preview picture in link previews (og:image).
cp web/index.html web/kurvolino.js web/frame_pace.js web/manifest.webmanifest docs/screenshot.png \
    "$site/"
cp build/web-cmake/programs/web/scrolldemo.js build/web-cmake/programs/web/scrolldemo.wasm \
    build/web-cmake/programs/web/scrolldemo.data build/web-cmake/programs/web/set1_keys.js "$site/"
player="$npm_dir/node_modules/chiptune3"
cp "$player/chiptune3.js" "$player/chiptune3.worklet.js" "$player/libopenmpt.worklet.js" \
    "$player/LICENSE" "$site/chiptune3/"
cp web/libopenmpt-LICENSE "$site/chiptune3/LICENSE-libopenmpt"
# Emscripten names the assets' package with a random UUID, its key in the browser's cache; one
# made from the package's own bytes keeps the page the same on every build.
package_id=$(sha256sum "$site/scrolldemo.data" |
    sed -E 's/^(.{8})(.{4})(.{4})(.{4})(.{12}).*/\1-\2-\3-\4-\5/')
sed -i -E "s/\"package_uuid\":\"[0-9a-f-]{36}\"/\"package_uuid\":\"$package_id\"/" "$site/scrolldemo.js"
build_preset web-icons web_icons
mkdir -p "$site/icons"
cp build/web-icons/tools/web-icons/kurvolino-192.png build/web-icons/tools/web-icons/kurvolino-512.png \
    "$site/icons/"

# The service worker keeps every file of the page; its cache's name holds the version and a
# digest of the files, so that a new build replaces it.
mapfile -t files < <(cd "$site" && find . -type f -printf '%P\n' | LC_ALL=C sort)
digest=$(cd "$site" && sha256sum "${files[@]}" | sha256sum | cut -c1-16)
{
    printf 'const cacheVersion = "%s";\n' "$(project_version)-$digest"
    printf 'const files = [\n'
    printf '    "%s",\n' "${files[@]}"
    printf '];\n\n'
    cat web/service_worker.js
} >"$site/service_worker.js"
echo "build-web: the page is in $site/"
