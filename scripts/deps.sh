#!/usr/bin/env bash
# Installs what kz6 needs to build, run and test on Debian.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config clang-format clang libclang-rt-dev \
  libsdl2-dev libx11-dev libpng-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev \
  libfreetype-dev fonts-dejavu-core fonts-ipafont-gothic \
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev \
  xvfb x11-apps >/dev/null
