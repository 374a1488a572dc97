#!/usr/bin/env bash
# Builds the Debian package build/package/velmora_<version>_<arch>.deb with CPack, then
# checks what it installs: the desktop entry and the AppStream data validate, the
# packaged velmora-cli runs, and apt can satisfy the package's dependencies here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/package

"$root/scripts/install-deps.sh"
# What packaging needs beyond the build: dpkg-shlibdeps and file (the library scan), and the
# validators of the desktop entry and the AppStream data.
packaging=(dpkg-dev file desktop-file-utils appstream)
missing=()
for p in "${packaging[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
    echo "package: installing ${missing[*]}" >&2
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq \
        --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_SANITIZE=OFF \
      -DVELMORA_TSAN=OFF -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/velmora_*.deb
(cd "$build" && cpack -G DEB -B "$build" >/dev/null)
rm -rf "$build/_CPack_Packages"

debs=("$build"/velmora_*.deb)
[ -f "${debs[0]}" ] || { echo "package: no velmora_*.deb was made" >&2; exit 1; }
deb=${debs[0]}
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends

# What the package installs, unpacked beside it.
check=$build/unpacked
rm -rf "$check"
dpkg-deb -x "$deb" "$check"
desktop-file-validate "$check"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$check"/usr/share/metainfo/*.metainfo.xml
"$check/usr/bin/velmora-cli" --version
# Everything it depends on is known to apt here (a fresh machine: after apt-get update).
"${sudo_cmd[@]}" apt-get install --dry-run "$deb" >/dev/null
echo "package: apt can install $(basename "$deb")"
