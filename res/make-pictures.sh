#!/usr/bin/env bash
# Draws the installer's pictures with ImageMagick and writes them, through
# pictures.py, in the formats the resource script embeds: the stone background,
# the nine button faces, the step icons and the program icon. The results are
# committed, so a build never needs ImageMagick; run this after changing a
# picture. Same input, same output: every random texture has a fixed seed.
#
#   res/make-pictures.sh [--preview FILE.png] [--keep DIR]
#
# --preview  also writes the main window as it will look: the background with
#            the three buttons where the dialog places them, and their faces.
# --keep     keeps the intermediate PNGs in DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
preview=
keep=
while (($#)); do
  case $1 in
    --preview) preview=$(realpath -m "$2"); shift 2 ;;
    --keep) keep=$(realpath -m "$2"); shift 2 ;;
    *) echo "usage: $0 [--preview FILE.png] [--keep DIR]" >&2; exit 2 ;;
  esac
done

die() { echo "make-pictures: $*" >&2; exit 1; }
command -v convert >/dev/null || die "needs ImageMagick (scripts/setup.sh)"
command -v identify >/dev/null || die "needs ImageMagick (scripts/setup.sh)"
command -v python3 >/dev/null || die "needs python3"

# A font by its fontconfig pattern, refusing fontconfig's nearest substitute.
font() {
  local pattern=$1 family=$2 package=$3 found
  found=$(fc-match -f '%{family}|%{file}' "$pattern")
  [[ ${found%%|*} == *"$family"* ]] || die "no font \"$family\" (apt-get install $package)"
  echo "${found#*|}"
}
title_font=$(font 'Linux Libertine O:bold' 'Linux Libertine' fonts-linuxlibertine)
title_italic=$(font 'Linux Libertine O:bold:italic' 'Linux Libertine' fonts-linuxlibertine)
text_font=$(font 'Linux Libertine O:semibold' 'Linux Libertine' fonts-linuxlibertine)
face_font=$(font 'DejaVu Serif:condensed:bold' 'DejaVu Serif' fonts-dejavu-extra)

if [[ -n $keep ]]; then
  work=$keep
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
cd "$work"

# Where the dialog puts the buttons: dialog units (61/146/231, 249) at the
# 6 x 13 base units of 8-point MS Sans Serif, rounded as MulDiv rounds.
face_w=89 face_h=25
button_x=(92 219 347) button_y=405

# ---------------------------------------------------------------- stone
# A wall of dark stone blocks, W x H, into $3: courses of uneven height, blocks
# of uneven width and shade, rough joints, lit from the top left.
stone() {
  local w=$1 h=$2 out=$3 seed=$4
  awk -v W="$w" -v H="$h" -v s="$seed" 'function rnd() { s = (s * 1103515245 + 12345) % 2147483648; return s / 2147483648 }
    BEGIN {
      for (y = -20; y < H; y += ch) {
        ch = 46 + int(rnd() * 20)
        for (x = -int(rnd() * 100); x < W; x += bw) {
          bw = 70 + int(rnd() * 80)
          printf "fill gray%d rectangle %d,%d %d,%d\n", 35 + int(rnd() * 50), x + 1, y + 1, x + bw - 2, y + ch - 2
        }
      }
    }' >"$out.draw"
  convert -size "${w}x${h}" xc:black -draw "$(<"$out.draw")" "$out.blocks.png"
  convert -size "${w}x${h}" xc:gray50 -seed "$seed" +noise Random -blur 0x3 -auto-level "$out.dx.png"
  convert -size "${w}x${h}" xc:gray50 -seed "$((seed + 1))" +noise Random -blur 0x3 -auto-level "$out.dy.png"
  convert "$out.blocks.png" "$out.dx.png" "$out.dy.png" -compose displace -define compose:args=2.5x2.5 -composite "$out.rough.png"
  convert -size "${w}x${h}" -seed "$((seed + 2))" plasma:fractal -colorspace Gray -blur 0x0.8 -auto-level "$out.cloud.png"
  convert -size "${w}x${h}" xc:gray50 -seed "$((seed + 3))" +noise Random -colorspace Gray -blur 0x0.5 -auto-level "$out.grain.png"
  # Height: raised blocks, a cloudy surface, fine grain; the light follows it.
  convert "$out.rough.png" -threshold 1% -morphology Erode Disk:1 -blur 0x1.5 \
    \( "$out.cloud.png" -evaluate multiply 0.25 \) -compose plus -composite \
    \( "$out.grain.png" -evaluate multiply 0.25 \) -compose plus -composite -auto-level \
    -shade 120x40 -auto-level -level 15%,95% "$out.light.png"
  # Colour: each block its own shade of a warm grey, mottled.
  convert "$out.rough.png" -blur 0x2 "$out.cloud.png" -compose overlay -composite -auto-level \
    \( "$out.grain.png" -level 30%,70% \) -compose softlight -composite \
    +level 28%,52% -colorspace sRGB -fill '#6e665a' -tint 90 "$out.albedo.png"
  convert "$out.albedo.png" "$out.light.png" -compose multiply -composite -modulate 95,55 "$out"
}

# ---------------------------------------------------------------- lettering
# A vertical colour ramp W x H through the given colours: ramp OUT W H COLOUR...
ramp() {
  local out=$1 w=$2 h=$3 colours=() c
  shift 3
  for c in "$@"; do colours+=("xc:$c"); done
  convert "${colours[@]}" -append -filter triangle -resize "1x${h}!" -scale "${w}x${h}!" "$out"
}

# Text in bevelled gold with a dark rim and a cast shadow, as a transparent
# layer W x H with the text centred: gilded OUT W H FONT SIZE KERNING TEXT
gilded() {
  local out=$1 w=$2 h=$3 font=$4 size=$5 kerning=$6 text=$7
  convert -size "${w}x${h}" xc:black -font "$font" -pointsize "$size" -kerning "$kerning" \
    -fill white -gravity center -annotate +0+0 "$text" "$out.mask.png"
  # The metal: a bright top, a dark band and a warm glint below it.
  ramp "$out.ramp.png" "$w" "$h" '#fff7d0' '#f3cf6c' '#c7901e' '#8a5a0e' '#d9a640' '#f0c860' '#9c6814'
  convert "$out.mask.png" -blur 0x1 -shade 120x50 -auto-level "$out.relief.png"
  convert "$out.ramp.png" "$out.relief.png" -compose overlay -composite \
    "$out.mask.png" -alpha off -compose CopyOpacity -composite "$out.metal.png"
  convert -size "${w}x${h}" xc:'#140c02' \( "$out.mask.png" -morphology Dilate Disk:1.2 -blur 0x0.6 \) \
    -alpha off -compose CopyOpacity -composite "$out.rim.png"
  convert -size "${w}x${h}" xc:black \( "$out.mask.png" -morphology Dilate Disk:1 -blur 0x3 -evaluate multiply 0.9 \) \
    -alpha off -compose CopyOpacity -composite "$out.shadow.png"
  convert -size "${w}x${h}" xc:none "$out.shadow.png" -geometry +3+4 -compose over -composite \
    "$out.rim.png" -geometry +0+0 -composite "$out.metal.png" -composite "$out"
}

# Plain text in one colour with a soft dark shadow: shadowed OUT W H FONT SIZE COLOUR TEXT
shadowed() {
  local out=$1 w=$2 h=$3 font=$4 size=$5 colour=$6 text=$7
  convert -size "${w}x${h}" xc:black -font "$font" -pointsize "$size" -fill white \
    -gravity center -interline-spacing 5 -annotate +0+0 "$text" "$out.mask.png"
  convert -size "${w}x${h}" xc:none \
    \( -size "${w}x${h}" xc:black \( "$out.mask.png" -blur 0x1.5 \) -alpha off -compose CopyOpacity -composite \) \
    -geometry +1+2 -compose over -composite \
    \( -size "${w}x${h}" xc:"$colour" "$out.mask.png" -alpha off -compose CopyOpacity -composite \) \
    -geometry +0+0 -compose over -composite "$out"
}

# ---------------------------------------------------------------- background
background() {
  local w=510 h=440
  stone "$w" "$h" wall.png 1999

  # Darker towards the edges, so the eye rests on the middle.
  convert -size "${w}x${h}" radial-gradient:white-black -level 0,160% -evaluate pow 0.8 vignette.png
  convert wall.png \( vignette.png +level 45%,100% \) -compose multiply -composite lit.png
  # Warm light on the title, as from torches either side.
  convert -size "${w}x${h}" xc:black -fill '#6a3a10' -draw "ellipse 255,95 230,80 0,360" -blur 0x40 glow.png
  convert lit.png glow.png -compose screen -composite lit.png

  # Title: the game's name, an ornament, and what this is.
  gilded title.png 480 60 "$title_font" 35 1 'MIGHT AND MAGIC VII'
  gilded czech.png 300 80 "$title_italic" 58 0 'Čeština'
  convert -size "${w}x24" xc:none -stroke '#1a1006' -strokewidth 3 \
    -draw "line 120,12 233,12 line 277,12 390,12 polygon 255,3 265,12 255,21 245,12" \
    -stroke '#d8aa48' -strokewidth 1 -fill '#e8c060' \
    -draw "line 120,11 233,11 line 277,11 390,11 polygon 255,4 263,11 255,18 247,11" \
    -fill '#fff0b0' -stroke none -draw "polygon 255,6 260,11 255,11" ornament.png

  # A sunken panel that tells the player what to do.
  convert -size 430x110 xc:none -fill 'rgba(0,0,0,0.55)' -draw "roundrectangle 0,0 429,109 10,10" \
    -fill none -stroke '#8c6a2c' -strokewidth 1 -draw "roundrectangle 3,3 426,106 8,8" panel.png
  shadowed words.png 430 110 "$text_font" 15 '#eadcb6' \
    $'Tento program převede hru Might and Magic VII do češtiny.\nHru nejprve ukončete, pak stiskněte INSTALOVAT.\nCo překlad obsahuje, prozradí tlačítko O PŘEKLADU.'

  # A ledge along the bottom with a socket for each button.
  local ledge_y=394 sockets="" x
  for x in "${button_x[@]}"; do
    sockets+="roundrectangle $((x - 4)),$((button_y - 4)) $((x + face_w + 3)),$((button_y + face_h + 3)) 3,3 "
  done
  convert -size "${w}x${h}" xc:none -fill 'rgba(0,0,0,0.35)' -draw "rectangle 0,$ledge_y $w,$h" \
    -stroke 'rgba(255,235,190,0.25)' -draw "line 0,$ledge_y $w,$ledge_y" \
    -stroke 'rgba(0,0,0,0.6)' -draw "line 0,$((ledge_y - 1)) $w,$((ledge_y - 1))" \
    -stroke none -fill 'rgba(0,0,0,0.75)' -draw "$sockets" \
    -fill none -stroke '#7a5c24' -draw "$sockets" ledge.png

  convert lit.png \
    title.png -geometry +15+18 -compose over -composite \
    ornament.png -geometry +0+76 -composite \
    czech.png -geometry +105+96 -composite \
    panel.png -geometry +40+232 -composite \
    words.png -geometry +40+232 -composite \
    ledge.png -geometry +0+0 -composite \
    -fill none -stroke '#a07c34' -draw "rectangle 4,4 $((w - 5)),$((h - 5))" \
    -fill '#d8aa48' -stroke '#1a1006' \
    -draw "polygon 4,0 8,4 4,8 0,4 polygon $((w - 5)),0 $((w - 1)),4 $((w - 5)),8 $((w - 9)),4" \
    -draw "polygon 4,$((h - 9)) 8,$((h - 5)) 4,$((h - 1)) 0,$((h - 5))" \
    -draw "polygon $((w - 5)),$((h - 9)) $((w - 1)),$((h - 5)) $((w - 5)),$((h - 1)) $((w - 9)),$((h - 5))" \
    -raise 3 background.png
}

# ---------------------------------------------------------------- button faces
# One face: face OUT WORD normal|pressed|hover
face() {
  local out=$1 word=$2 kind=$3 w=$face_w h=$face_h
  local raise=-raise shift=+0+0 metal=gold.png
  convert -size "${w}x${h}" xc:black -font "$face_font" -pointsize 12 -kerning -0.5 \
    -fill white -gravity center -annotate +0+0 "$word" "$out.mask.png"
  case $kind in
    pressed) raise=+raise shift=+1+1 metal=silver.png ;;
    hover) metal=bright-gold.png ;;
  esac
  convert plate.png "$raise" 2 -fill none -stroke '#0c0a08' -draw "rectangle 0,0 $((w - 1)),$((h - 1))" "$out.plate.png"
  if [[ $kind == hover ]]; then
    convert "$out.plate.png" \
      \( -size "${w}x${h}" xc:'#ff8418' \( "$out.mask.png" -morphology Dilate Disk:2 -blur 0x3 -level 0,75% \) \
         -alpha off -compose CopyOpacity -composite \) -compose over -composite "$out.plate.png"
  fi
  convert "$out.plate.png" \
    \( -size "${w}x${h}" xc:'#0c0804' \( "$out.mask.png" -morphology Dilate Disk:1 -blur 0x0.6 -evaluate multiply 0.9 \) \
       -alpha off -compose CopyOpacity -composite -geometry "$shift" \) -compose over -composite \
    \( "$metal" "$out.mask.png" -alpha off -compose CopyOpacity -composite \
       -geometry "$shift" \) -compose over -composite "$out"
}

faces() {
  local w=$face_w h=$face_h
  # The plate: a slab of dark grey stone, lit a little more at the top.
  convert -size "${w}x${h}" -seed 11 plasma:grey45-grey25 -colorspace Gray \
    \( -size "${w}x${h}" xc:grey50 -seed 12 +noise Gaussian -colorspace Gray \) -compose softlight -composite \
    -level 10%,90% +level 25%,38% \
    \( -size "${w}x${h}" gradient:grey60-grey40 \) -compose overlay -composite \
    -colorspace sRGB -fill '#67635d' -tint 50 plate.png
  # The letters' metals, brightest at the top of the capitals.
  ramp gold.png "$w" "$h" '#fff2b8' '#fff2b8' '#f7d77a' '#e2ac3c' '#b57a1a' '#8c5a10' '#8c5a10'
  ramp bright-gold.png "$w" "$h" '#fffbe0' '#fffbe0' '#ffe79a' '#f8c450' '#d89428' '#b06e14' '#b06e14'
  ramp silver.png "$w" "$h" '#dcdcdc' '#dcdcdc' '#bcbcbc' '#a0a0a0' '#868686' '#6c6c6c' '#6c6c6c'
  face 130.png INSTALOVAT hover
  face 131.png INSTALOVAT normal
  face 132.png INSTALOVAT pressed
  face 133.png ZAVŘÍT pressed
  face 134.png 'O PŘEKLADU' normal
  face 135.png 'O PŘEKLADU' pressed
  face 136.png ZAVŘÍT hover
  face 137.png ZAVŘÍT normal
  face 138.png 'O PŘEKLADU' hover
}

# ---------------------------------------------------------------- icon
# A heraldic shield in the Czech colours with a gold rim, drawn on a 48-unit
# grid: shield OUT SIZE antialias|crisp. Smooth edges come from drawing large
# and shrinking; crisp ones, for the 16-colour images, from drawing at the
# final size in colours of the standard palette, with no blending.
shield() {
  local out=$1 size=$2 smooth=$3 big=$2 aa=+antialias scale
  local outline="M 5,4 L 43,4 L 43,22 C 43,34 34,41 24,46 C 14,41 5,34 5,22 Z"
  local red='#d7141a' blue='#11457e' rim='#f4cc58' shade='#a87a1c' edge='#2a1a04'
  if [[ $smooth == antialias ]]; then
    aa=-antialias big=$((size * 8))
  else
    red='#ff0000' blue='#000080' rim='#ffff00' shade='#808000' edge='#000000'
  fi
  scale=$(awk -v b="$big" 'BEGIN { printf "%.4f", b / 48 }')
  convert -size "${big}x${big}" xc:none $aa -draw "scale $scale,$scale fill white path '$outline'" "$out.shape.png"
  # The rim is lit on its top and left and in shade on its right.
  convert -size "${big}x${big}" xc:"$red" $aa \
    -draw "scale $scale,$scale fill white rectangle 0,0 48,25 fill '$blue' polygon 0,1 25,25 0,49" \
    "$out.shape.png" -compose DstIn -composite \
    -draw "scale $scale,$scale fill none stroke '$edge' stroke-width 4.2 path '$outline'" \
    -draw "scale $scale,$scale fill none stroke '$shade' stroke-width 2.2 path '$outline'" \
    \( -size "${big}x${big}" xc:none $aa -draw "scale $scale,$scale fill none stroke '$rim' stroke-width 2.2 path '$outline'" \
       \( -size "${big}x${big}" xc:none $aa -draw "scale $scale,$scale fill white polygon 0,0 47,0 24,48 0,48" \) \
       -compose DstIn -composite \) -compose over -composite \
    -filter box -resize "${size}x${size}" "$out"
}

icon() {
  shield icon256.png 256 antialias
  shield icon48.png 48 antialias
  shield icon32.png 32 antialias
  shield icon16.png 16 antialias
  shield icon32-16.png 32 crisp
  # At 16 x 16 no drawing program beats placing the pixels by hand.
  cat >icon16.xpm <<'XPM'
/* XPM */
static char *icon16[] = {
"16 16 7 1",
". c None", "K c #000000", "Y c #FFFF00", "O c #808000",
"W c #FFFFFF", "N c #000080", "R c #FF0000",
".KKKKKKKKKKKKKK.",
".KYYYYYYYYYYYYK.",
".KYNWWWWWWWWWOK.",
".KYNNWWWWWWWWOK.",
".KYNNNWWWWWWWOK.",
".KYNNNNWWWWWWOK.",
".KYNNNNNWWWWWOK.",
".KYNNNNNRRRRROK.",
".KYNNNNRRRRRROK.",
".KYNNNRRRRRRROK.",
".KKYNNRRRRRROKK.",
"..KYYNRRRRROOK..",
"...KKYRRRROKK...",
"....KKYYOOKK....",
"......KKKK......",
"................"};
XPM
  convert icon16.xpm icon16-16.png
  # Two colours: the 16-colour shield with its rim and the white field white,
  # the rest black.
  convert icon32-16.png -background black -alpha remove -colorspace Gray -threshold 30% \
    \( icon32-16.png -alpha extract \) -alpha off -compose CopyOpacity -composite icon32-2.png
  # 256 colours: the palette also needs black for the transparent pixels.
  for f in icon48 icon32; do
    convert "$f.png" -channel RGB +dither -colors 250 +channel "$f-256.png"
  done
}

background
faces
icon

write() { python3 "$here/pictures.py" "$@"; }
write bmp24 background.png "$here/background.bmp"
names=([130]=install-hover [131]=install-normal [132]=install-pressed [133]=close-pressed [134]=about-normal
       [135]=about-pressed [136]=close-hover [137]=close-normal [138]=about-hover)
for id in "${!names[@]}"; do
  write bmp24 "$id.png" "$here/${names[$id]}.bmp"
done
write steps "$here/step-icons.bmp"
# The icon's images in the order of the group: 16 colours, 256 colours, 2
# colours for the old systems, then true colour with alpha, 256 x 256 as PNG.
write icon "$here/installer.ico" 32x4=icon32-16.png 16x4=icon16-16.png 32x8=icon32-256.png 48x8=icon48-256.png \
  32x1=icon32-2.png 48x32=icon48.png 32x32=icon32.png 16x32=icon16.png 256x32=icon256.png

if [[ -n $preview ]]; then
  # From the written files, so the preview shows what the program will load;
  # the dialog's client area is 439 pixels high, one row short of the picture.
  convert "$here/background.bmp" -crop 510x439+0+0 +repage \
    "$here/install-normal.bmp" -geometry "+${button_x[0]}+$button_y" -compose over -composite \
    "$here/about-hover.bmp" -geometry "+${button_x[1]}+$button_y" -composite \
    "$here/close-pressed.bmp" -geometry "+${button_x[2]}+$button_y" -composite "$preview"
  echo "make-pictures: preview in $preview (Install normal, About hover, Close pressed)"
fi
