#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and the resource
# tools need. Packages already present are skipped, so running it again costs
# one dpkg query. Works as root and, through sudo, as a desktop user.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang-14 libclang-rt-14-dev lld
  # the layout check of every C++ file (scripts/check_format.sh); the newer
  # formatter only finds the engine's and the shims' bodies without braces
  clang-format-14 clang-format-16
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libglm-dev sqlite3 python3 python3-pil python3-scapy xvfb xauth
  # a window's size on the virtual display (xwininfo), its screen density
  # (xrdb) and its pixels (ImageMagick's import)
  x11-utils x11-xserver-utils imagemagick
  # a wall clock stepped under the real program (tools/clock_steps) and the
  # long run's sped-up clock (tools/long_run, LONG_RUN_CLOCK_RATE)
  faketime
  # the installed desktop entry's check (desktop-file-validate)
  desktop-file-utils
  # the site report's checks: page count, fonts, structure and text of the PDF
  poppler-utils qpdf
  # the reference natural cubic spline the views' spline test compares with
  libgsl-dev
  # images rendered from their SVG sources
  librsvg2-bin
  # engine and application libraries
  libsqlite3-dev libusb-1.0-0-dev libhpdf-dev libboost-dev rapidjson-dev
  libglfw3-dev libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev
  libtiff-dev libwebp-dev zlib1g-dev libminizip-dev libtinyxml2-dev
  libxxhash-dev uthash-dev libpolyclipping-dev libchipmunk-dev libbullet-dev
  librecast-dev liblz4-dev libcgal-dev libx11-dev libxext-dev libxrandr-dev
  # GPU through EGL on Mesa (llvmpipe where there is no GPU)
  # (glslang's CMake package names glslangValidator, which glslang-tools holds)
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri glslang-dev glslang-tools
  # Japanese glyphs for system-font text; with DejaVu's Greek and fontTools
  # they also make the interface fonts (tools/fonts)
  fonts-noto-cjk fonts-dejavu-core python3-fonttools
  # opening URLs
  xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
