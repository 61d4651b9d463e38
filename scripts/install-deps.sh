#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the program need.
# Run as root on Debian 12; packages already present are skipped.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-format
  # Qt 6: widgets, SQL drivers for both engines, printing, script engine, charts
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-declarative-dev qt6-charts-dev libqt6svg6
  # Qt's own texts (message-box buttons, context menus) in Chinese
  qt6-translations-l10n
  # databases: the embedded file and the server used by tests and server mode
  sqlite3 libsqlite3-dev postgresql-15 postgresql-client-15
  # libraries of later subsystems
  libsodium-dev libxlsxwriter-dev zlib1g-dev libfreexl-dev libminizip-dev libquazip1-qt6-dev
  # "发送邮件…" opens the desktop's mail program through xdg-email
  xdg-utils
  # fonts that show Chinese on screen and in PDF files
  fonts-noto-cjk fonts-wqy-microhei fonts-dejavu-core
  # tests and benchmarks; LibreOffice opens the exported files as a customer would
  libbenchmark-dev xvfb xauth poppler-utils time
  libreoffice-calc-nogui libreoffice-writer-nogui
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh: missing packages (${missing[*]}); run this script as root" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
