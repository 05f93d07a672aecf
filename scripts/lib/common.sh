# Shared by the scripts in scripts/: installs what is missing, then builds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# Debian 12 packages the build, the tests and the benchmarks need. libqt6gui6 is
# named for the xcb platform plugin that the tests under Xvfb run on
# (qt6-base-dev brings it too). at-spi2-core and python3-pyatspi: the
# accessibility bus and the reader of its tree, for the screen reader test.
# bash-completion loads the completion that scripts/run installs. libzip-dev: the
# 1Password export is a ZIP archive. lld links the many test executables in a
# fraction of the default linker's time.
PACKAGES=(cmake g++ make lld qt6-base-dev qt6-base-dev-tools libqt6gui6 xvfb xauth xdotool x11-utils x11-xserver-utils
          xdg-utils imagemagick fonts-dejavu-core fonts-liberation2 libbenchmark-dev clang libclang-rt-14-dev
          libsodium-dev libzxcvbn-dev pkg-config xclip desktop-file-utils hyperfine time binutils
          syncthing python3 keepassxc dbus-daemon strace zsh libx11-dev at-spi2-core
          python3-pyatspi bash-completion libzip-dev libbotan-2-dev zlib1g-dev python3-pykeepass
          python3-argon2 python3-cryptography python3-pycryptodome
          firefox-esr webext-keepassxc-browser openbox)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# build DIR BUILD_TYPE [extra cmake args...]: configures DIR and builds it
# whole, or with TARGETS="a b" only those targets and what they link.
build() {
    local dir="$1" type="$2"
    shift 2
    local launcher=() targets=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # shellcheck disable=SC2206
    [ -n "${TARGETS:-}" ] && targets=(--target ${TARGETS})
    cmake -S "$ROOT" -B "$ROOT/$dir" -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@" >/dev/null
    cmake --build "$ROOT/$dir" -j"$(nproc)" "${targets[@]}"
}
