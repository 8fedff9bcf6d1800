#!/bin/sh
# Starts the game packed beside this script: ./play [--dev]
#
# The engine (bin/emaki) and its raylib (lib/) come with the game; what the
# system must have are the Debian packages below. When one is missing this
# says which, and how to install them, instead of failing with a loader error.
here=$(cd "$(dirname "$0")" && pwd)

# A shared library the system's loader can find.
has_library() {
  /sbin/ldconfig -p 2>/dev/null | grep -q "[[:space:]]$1 " && return 0
  for dir in /lib /usr/lib /lib64 /usr/lib64 /lib/*-linux-gnu /usr/lib/*-linux-gnu; do
    [ -e "$dir/$1" ] && return 0
  done
  return 1
}
has_file() {
  for path in "$@"; do [ -e "$path" ] && return 0; done
  return 1
}

missing=""
need() { # package library
  has_library "$2" || missing="$missing $1"
}
need liblua5.3-0 liblua5.3.so.0
need libvlc5 libvlc.so.5
# Our raylib plays tracker music (XM, MOD) with libopenmpt.
need libopenmpt0 libopenmpt.so.0
# libVLC decodes with its plugins.
has_file /usr/lib/*/vlc/plugins/codec/libavcodec_plugin.so /usr/lib/vlc/plugins/codec/libavcodec_plugin.so \
  || missing="$missing vlc-plugin-base"
need libgl1 libGL.so.1
has_file /usr/lib/*/dri/swrast_dri.so /usr/lib/dri/swrast_dri.so || missing="$missing libgl1-mesa-dri"
need libx11-6 libX11.so.6
need libxrandr2 libXrandr.so.2
need libxcursor1 libXcursor.so.1
need libxinerama1 libXinerama.so.1
need libxi6 libXi.so.6
# Sound through ALSA or PulseAudio: either will do.
has_library libasound.so.2 || has_library libpulse.so.0 || missing="$missing libasound2"

if [ -n "$missing" ]; then
  echo "This game needs Debian packages that are not installed:$missing" >&2
  echo "Install them with:  sudo apt-get install$missing" >&2
  exit 1
fi
exec "$here/bin/emaki" "$@" "$here/game"
