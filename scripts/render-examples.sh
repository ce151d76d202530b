#!/usr/bin/env bash
# Renders the example pictures with Edge Bleed in Stretch, Mirror and Smooth mode, on the CPU,
# into PNG files you can open in any image viewer:
#   examples/output/stretch.png   boundary colours stretched outward
#   examples/output/mirror.png    the picture reflected across the matte's edge
#   examples/output/smooth.png    the edge's colours spread smoothly outward
#   examples/output/erode.png, dilate.png, edge-mask.jpg, matte-inverted.png,
#   output-alpha-matte.png        the controls Erode, Output "Edge Mask", Matte and Output Alpha
#   grainy-detail-0.png, grainy-detail-1.png
#                                 a grainy plate (examples/grainy-plate.png) with Detail 0 and 1
# Builds the bundle and the renderer first when they are missing (build folder: BUILD_DIR,
# default build). Pass --cuda to render with CUDA on a machine with an NVIDIA GPU.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
out=${OUTPUT_DIR:-examples/output}
cuda=()
[ "${1:-}" = "--cuda" ] && cuda=(--cuda)

bundle="$build/edge_bleed.ofx.bundle"
renderer="$build/host/edge_bleed_render"
if [ ! -x "$renderer" ] || [ ! -f "$bundle/Contents/Linux-x86-64/edge_bleed.ofx" ]; then
  echo "== building the bundle and the renderer in $build =="
  scripts/install-deps.sh
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja
  cmake --build "$build" --target edge_bleed_plugin edge_bleed_render -j "${JOBS:-$(nproc)}"
fi

# The inputs are in the repository; make them again only if they were removed.
if [ ! -f examples/source.png ] || [ ! -f examples/matte.png ] || [ ! -f examples/grainy-plate.png ]; then
  python3 examples/make_examples.py examples
fi

mkdir -p "$out"
for mode in Stretch Mirror Smooth; do
  name=$(echo "$mode" | tr 'A-Z' 'a-z')
  "$renderer" "$bundle" "${cuda[@]}" \
    --input Source=examples/source.png --input Matte=examples/matte.png \
    --set mode="$mode" --frame 1 --output "$out/$name.png"
done
# The compositor's controls, each against Stretch with its defaults (the README's second table).
render_look() {
  local file=$1
  shift
  "$renderer" "$bundle" "${cuda[@]}" \
    --input Source=examples/source.png --input Matte=examples/matte.png "$@" --frame 1 --output "$out/$file"
}
render_look erode.png --set erode=8
render_look dilate.png --set erode=-8
# The mask is in every channel; a JPEG keeps its colour only, so it shows as a grey picture.
render_look edge-mask.jpg --set "output_mode=Edge Mask" --set blur_radius=3
render_look matte-inverted.png --set "matte_source=Matte Inverted Alpha"
render_look output-alpha-matte.png --set output_alpha=Matte --set premultiply_output=true
# Detail: the plate's grain over the fill, against the smooth fill without it.
for detail in 0 1; do
  "$renderer" "$bundle" "${cuda[@]}" \
    --input Source=examples/grainy-plate.png --input Matte=examples/matte.png \
    --set detail=$detail --frame 1 --output "$out/grainy-detail-$detail.png"
done
echo "Open the pictures in $out next to examples/source.png to compare."
