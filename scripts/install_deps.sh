#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages, when
# it is missing: compilers (g++, and clang with libFuzzer), cmake, GoogleTest,
# ncursesw, nlohmann-json, tmux, python3 (for the inspector's CSV and JSON tests).
set -euo pipefail

packages=(g++ clang libclang-rt-14-dev cmake make libgtest-dev libncurses-dev nlohmann-json3-dev tmux python3)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
