#!/usr/bin/env bash
# Each folder of the library includes only itself and the folders below it:
#   common <- ent <- data <- checks <- exchange;  data <- browse;  common <- imaging <- checks;
#   exchange <- print (its painters draw the exchange tables)
# (the viewer and the command line may include any of them, never each other).
#   layering.sh SRC_DIR
set -u
src=$1
declare -A allowed=(
  [common]="common"
  [ent]="ent common"
  [data]="data ent common"
  [imaging]="imaging common"
  [checks]="checks data ent common imaging"
  [browse]="browse data ent common"
  [exchange]="exchange checks data ent common imaging"
  [print]="print exchange checks data ent common imaging"
  [cli]="cli exchange checks browse data ent common imaging"
  [viewer]="viewer print exchange checks browse data ent common imaging"
  [tools]="tools print exchange checks common ent data imaging"
)
status=0
for folder in "${!allowed[@]}"; do
  [ -d "$src/$folder" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -n 's/.*#include "\([a-z]*\)\/.*/\1/p' <<<"${line#*:}")
    [ -n "$target" ] || continue
    case " ${allowed[$folder]} " in
      *" $target "*) ;;
      *) echo "layering: $file includes $target/ (allowed for $folder: ${allowed[$folder]})"; status=1 ;;
    esac
  done < <(grep -n '#include "[a-z]*/' "$src/$folder"/*.h "$src/$folder"/*.cpp 2>/dev/null | sed 's/:[0-9]*:/:/')
done
[ $status -eq 0 ] && echo "layering: every include keeps to its layer"
exit $status
