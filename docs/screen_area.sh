# Sourced by the screenshot scripts: the part of the screen that shows some windows.

# The screen's rectangle around the given windows and their frames, with a margin, for import's
# -crop.
area_around() {
  local left=100000 top=100000 right=0 bottom=0 x y w h extents
  for id in "$@"; do
    # The frame's left, right, top and bottom, as the window manager tells them.
    read -r -a extents < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
    [ "${#extents[@]}" -eq 4 ] || extents=(0 0 0 0)
    x=$(($(xwininfo -id "$id" | awk '/Absolute upper-left X/ {print $4}') - extents[0]))
    y=$(($(xwininfo -id "$id" | awk '/Absolute upper-left Y/ {print $4}') - extents[2]))
    w=$(($(xwininfo -id "$id" | awk '/Width:/ {print $2}') + extents[0] + extents[1]))
    h=$(($(xwininfo -id "$id" | awk '/Height:/ {print $2}') + extents[2] + extents[3]))
    left=$((x < left ? x : left)); top=$((y < top ? y : top))
    right=$((x + w > right ? x + w : right)); bottom=$((y + h > bottom ? y + h : bottom))
  done
  echo "$((right - left + 24))x$((bottom - top + 24))+$((left - 12))+$((top - 12))"
}
