#!/bin/sh
# KOR910 --connect 127.0.0.1:PORT --measure full --open NAME --screenshot FILE --quit-after-shot
# against a kor3d-sim on a free loopback port, under Xvfb: the picture is written, and the part
# of it given as a crop geometry (the 3D view or the plot) holds at least MIN_COLOURS colours
# (an empty plot has two: background and grid; a drawn cloud has many), and the point-cloud
# window drew point clouds.
# With SIZE (WxH) the picture must have that size: the window asked for, not the main window.
# usage: open_window_shot.sh KOR910 KOR3D_SIM OUT_DIR NAME CROP MIN_COLOURS [SIZE]
set -u
viewer=$1 sim=$2 out=$3 name=$4 crop=$5 min_colours=$6 size=${7:-}
mkdir -p "$out" && cd "$out" || exit 1
rm -f sim.log "$name.png"
"$sim" --port 0 --no-announce > sim.log 2>&1 &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null' EXIT
port=""
for _ in $(seq 50); do
  port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' sim.log)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "simulator did not start"; exit 1; }
# The point-cloud window counts the frames it drew once a second on stderr.
KOR910_POINTCLOUD_STATS=1 MESA_GL_VERSION_OVERRIDE=3.2 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$viewer" --connect "127.0.0.1:$port" --measure full --open "$name" \
  --screenshot "$out/$name.png" --screenshot-delay 6000 --quit-after-shot 2> viewer.log || { cat viewer.log; exit 1; }
[ -s "$name.png" ] || { echo "no picture"; exit 1; }
if [ "$name" = pointcloud ]; then
  # Rays, sphere and axes are drawn without a frame: the window must have drawn point clouds.
  drawn=$(sed -n 's/^pointcloud: drawn \([0-9]*\).*/\1/p' viewer.log | sort -n | tail -1)
  echo "point clouds drawn: ${drawn:-none}"
  [ "${drawn:-0}" -gt 0 ] || { cat viewer.log; echo "no point cloud was drawn"; exit 1; }
fi
if command -v identify > /dev/null; then
  if [ -n "$size" ]; then
    pictured=$(identify -format "%wx%h" "$name.png")
    echo "picture: $pictured"
    [ "$pictured" = "$size" ] || { echo "the picture is not the $name window ($size)"; exit 1; }
  fi
  colours=$(convert "$name.png" -crop "$crop" -format "%k" info:)
  echo "colours in $crop: $colours"
  [ "$colours" -ge "$min_colours" ] || { echo "the window's view is empty"; exit 1; }
fi
exit 0
