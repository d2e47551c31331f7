#!/usr/bin/env bash
# The built game played as a player would, in a real X window under Xvfb:
# started from a temporary copy of its runnable tree, driven by xdotool
# (mouse on the buttons, F5 for screenshots), watched through the game's
# own screenshots and X screenshots of its window.
#
#   play.sh <vantrel executable> <e2e_helper executable>
#
# One game is lost by using up its moves (every other move a quick click,
# pressed and released inside one frame), Alt+Enter switches to full
# screen and back twice and the screen's corner, then the window, must show
# the same picture, a new game is started, clicks while another window has
# the focus must make no move, and a game is won with moves planned from
# the board read off a screenshot; then the EXIT button closes the game and
# the saved configuration is checked.
# Every step has a hard time limit; the game is killed when anything fails.
# E2E_KEEP=1 keeps the temporary folder for a look afterwards.
set -euo pipefail

die() {
  echo "play: FAIL: $*" >&2
  exit 1
}
log() { echo "play: $*"; }

[ $# -eq 2 ] || die "usage: $0 <vantrel executable> <e2e_helper executable>"
exe=$(readlink -f "$1")
helper=$(readlink -f "$2")
[ -x "$exe" ] || die "no game at $1"
[ -x "$helper" ] || die "no helper at $2"

# Outside the X server: start a fresh Xvfb and run this script again inside
# it. Xvfb picks a free display number itself and writes it to a pipe once
# it takes connections (-displayfd), so runs that start at the same time
# never race for one number. Clients need the cookie of the server's
# authority file. The inner limit ends the script (which kills the game).
if [ "${VANTREL_E2E_INNER:-}" != 1 ]; then
  for tool in Xvfb xauth mcookie xwininfo xdotool import identify timeout; do
    command -v "$tool" >/dev/null || die "$tool is missing"
  done
  xdir=$(mktemp -d "${TMPDIR:-/tmp}/vantrel_e2e_x.XXXXXX")
  xpid=""
  stop_x() {
    if [ -n "$xpid" ]; then
      kill "$xpid" 2>/dev/null || true
      wait "$xpid" 2>/dev/null || true
    fi
    rm -rf "$xdir"
  }
  trap stop_x EXIT
  trap 'exit 143' TERM INT
  cookie=$(mcookie)
  # The server takes every cookie of its file, whatever display it names.
  : >"$xdir/auth"
  xauth -q -f "$xdir/auth" add :0 . "$cookie"
  Xvfb -displayfd 3 -auth "$xdir/auth" -screen 0 1024x768x24 -nolisten tcp 3>"$xdir/display" 2>"$xdir/xvfb.log" &
  xpid=$!
  display=""
  for _ in $(seq 300); do
    display=$(head -1 "$xdir/display" 2>/dev/null | tr -cd 0-9)
    [ -n "$display" ] && break
    kill -0 "$xpid" 2>/dev/null || die "Xvfb ended: $(tail -3 "$xdir/xvfb.log")"
    sleep 0.1
  done
  [ -n "$display" ] || die "Xvfb reported no display within 30 s"
  xauth -q -f "$xdir/auth" add ":$display" . "$cookie"
  log "Xvfb on display :$display"
  rc=0
  DISPLAY=":$display" XAUTHORITY="$xdir/auth" VANTREL_E2E_INNER=1 timeout -k 5 240 bash "$0" "$exe" "$helper" ||
    rc=$?
  exit "$rc"
fi

started=$SECONDS
tree=$(dirname "$exe")
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel_e2e.XXXXXX")
game=""
cleanup() {
  local rc=$?
  if [ -n "$game" ] && kill -0 "$game" 2>/dev/null; then
    kill -KILL "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
  fi
  if [ "$rc" -ne 0 ] && [ -f "$work/game.out" ]; then
    echo "play: last lines of the game's output:" >&2
    tail -20 "$work/game.out" >&2 || true
  fi
  if [ "${E2E_KEEP:-}" = 1 ]; then
    echo "play: kept $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# ---- the runnable tree -------------------------------------------------------

cp "$exe" "$work/vantrel"
cp -r "$tree/DATA" "$work/DATA"
mkdir "$work/lock" "$work/x"
# The configuration as built, with a known best result and a key the game
# does not know (both must come back in the saved file).
grep -v '^best_result' "$tree/vantrel.cfg" >"$work/vantrel.cfg"
printf 'best_result = 0\nENABLE_ALT_ENTER = 1\nFULL_SCREEN = 0\ne2e_kept = a key the game does not know\n' \
  >>"$work/vantrel.cfg"
cp "$work/vantrel.cfg" "$work/x/copied.cfg"
cd "$work"

cfg() { sed -n "s/^$1[[:space:]]*=[[:space:]]*//p" "$2" | tail -1 | tr -d '\r'; }
caption=$(cfg WND_NAME vantrel.cfg)
colours=$(cfg n_colors vantrel.cfg)
moves=$(cfg start_n_punktes vantrel.cfg)
start_x=$(cfg start_x vantrel.cfg)
start_y=$(cfg start_y vantrel.cfg)
[ -n "$caption" ] && [ -n "$colours" ] && [ -n "$moves" ] || die "the configuration lacks game keys"
safe_caption=$(printf '%s' "$caption" | tr '/\\:*?"<>|' '_________')

# Centre of the button <name> (its released picture gives the size).
centre() {
  local x y w h
  x=$(cfg "$1_x" vantrel.cfg)
  y=$(cfg "$1_y" vantrel.cfg)
  read -r w h < <(identify -format '%w %h\n' "DATA/${1}0.bmp")
  echo "$((x + w / 2)) $((y + h / 2))"
}

# ---- the game and its window -------------------------------------------------

log "starting the game in $work"
env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy VANTREL_LOCK_DIR="$work/lock" VANTREL_MSGBOX_ANSWER=default \
  ./vantrel >game.out 2>&1 &
game=$!

regex=$(printf '%s' "$caption" | sed 's/[][\.*^$(){}+?|/]/\\&/g')
wid=$(timeout 60 xdotool search --sync --onlyvisible --name "^${regex}\$" 2>/dev/null | head -1) || true
[ -n "$wid" ] || die "no window named '$caption' within 60 s"
log "window $wid"

click() {  # x y: press, hold a frame or more, release
  timeout 10 xdotool mousemove --window "$wid" "$1" "$2" mousedown 1 sleep 0.1 mouseup 1
  sleep 0.05
}
quick_click() {  # x y: press and release at once, well inside one frame (a touchpad tap)
  timeout 10 xdotool mousemove --window "$wid" "$1" "$2" click 1
  sleep 0.05
}
park() { timeout 10 xdotool mousemove --window "$wid" 795 595; }  # over no button
alive() { kill -0 "$game" 2>/dev/null || die "the game ended by itself"; }

# An X screenshot of the area x y w h of the window, as a 24-bit BMP.
xshot() {
  timeout 30 import -window "$wid" -crop "${4}x${5}+${2}+${3}" +repage -type TrueColor "BMP3:$1" ||
    die "import failed"
}

# The score display's area: moves left.
score_area=(585 105 130 70)
best_area=(585 195 130 70)
score_now() { xshot "x/score_$1.bmp" "${score_area[@]}"; }
score_differs() { [ "$("$helper" diff "x/score_$1.bmp" "x/score_$2.bmp" 0 0 "${score_area[2]}" "${score_area[3]}" 8)" != 0 ]; }

# Waits until the score area differs from x/score_ref.bmp, which then
# becomes the new reference.
wait_score_change() {
  local deadline=$((SECONDS + 20))
  while :; do
    score_now cur
    if score_differs cur ref; then
      mv x/score_cur.bmp x/score_ref.bmp
      return 0
    fi
    alive
    [ $SECONDS -lt $deadline ] || die "$1: the moves left did not change within 20 s"
    sleep 0.1
  done
}

# Waits until two X screenshots of the window a few frames apart agree (the
# game has drawn everything it was asked to, the parked cursor too).
wait_still() {
  local deadline=$((SECONDS + 20))
  xshot x/still_a.bmp 0 0 800 600
  while :; do
    sleep 0.2
    xshot x/still_b.bmp 0 0 800 600
    [ "$("$helper" diff x/still_a.bmp x/still_b.bmp 0 0 800 600 0)" = 0 ] && break
    alive
    [ $SECONDS -lt $deadline ] || die "the window kept changing for 20 s"
    mv x/still_b.bmp x/still_a.bmp
  done
  rm -f x/still_a.bmp x/still_b.bmp
}

# F5: the game writes "<caption>_<n>.bmp" with the first free n.
shots=0
shot() {
  local name="${safe_caption}_${shots}.bmp" deadline=$((SECONDS + 20)) size=0
  park
  wait_still
  timeout 10 xdotool key F5
  while :; do
    size=$(stat -c %s "$name" 2>/dev/null || echo 0)
    [ "$size" = 1440054 ] && break
    alive
    [ $SECONDS -lt $deadline ] || die "F5 wrote no complete $name within 20 s (size $size)"
    sleep 0.1
  done
  shots=$((shots + 1))
  cp "$name" "x/$1.bmp"
}

# Per mille of the picture <name> that the image shows at its place.
shown() {
  "$helper" picture "$1" "DATA/$2.bmp" "$(cfg "$2_x" vantrel.cfg)" "$(cfg "$2_y" vantrel.cfg)" 8
}
# The F5 screenshot must show what the window shows.
same_as_window() {
  xshot "x/$1_window.bmp" 0 0 800 600
  local d
  d=$("$helper" diff "x/$1.bmp" "x/$1_window.bmp" 0 0 800 600 8)
  [ "$d" = 0 ] || die "$1: the screenshot differs from the window in $d pels"
}
cell() { awk -v x="$2" -v y="$3" 'NR == y + 2 { print $(x + 1) }' "$1"; }

# The window must have the keyboard focus to take keys and draw; without a
# window manager xdotool gives it. A screenshot written on F5 shows it
# worked; a slow start may answer more than one press, so the screenshots
# are counted afterwards.
focused=0
for attempt in 1 2 3 4 5; do
  timeout 10 xdotool windowfocus --sync "$wid" || true
  park
  sleep 0.3
  timeout 10 xdotool key F5
  for _ in $(seq 50); do
    [ "$(stat -c %s "${safe_caption}_0.bmp" 2>/dev/null || echo 0)" = 1440054 ] && focused=1 && break
    alive
    sleep 0.1
  done
  [ $focused = 1 ] && break
done
[ $focused = 1 ] || die "the game took no F5 after 5 attempts to focus its window"
sleep 1
while [ -e "${safe_caption}_${shots}.bmp" ]; do shots=$((shots + 1)); done
log "the window has the focus; F5 writes ${safe_caption}_<n>.bmp"
shot start

# ---- game 1: lost ------------------------------------------------------------

same_as_window start
"$helper" board x/start.bmp . >x/board1.txt || die "the first board is not readable"
start_colour=$(cell x/board1.txt "$start_x" "$start_y")
# Two colours other than the start cell's, clicked in turn (a click on the
# current colour's button does nothing).
others=()
for c in $(seq "$colours"); do [ "$c" = "$start_colour" ] || others+=("$c"); done
[ ${#others[@]} -ge 2 ] || die "too few colours to play"
score_now ref
# Every other move is a quick click: press and release inside one frame.
for ((i = 0; i < moves; i++)); do
  c=${others[$((i % 2))]}
  read -r bx by < <(centre "but_color$c")
  if ((i % 2)); then
    quick_click "$bx" "$by"
    wait_score_change "move $((i + 1)) of game 1 (colour $c, a quick click)"
  else
    click "$bx" "$by"
    wait_score_change "move $((i + 1)) of game 1 (colour $c)"
  fi
done
log "game 1: $moves moves made, half of them by quick clicks"
deadline=$((SECONDS + 20))
while :; do
  xshot x/lost_window.bmp 0 0 800 600
  [ "$(shown x/lost_window.bmp game_over)" -ge 950 ] && break
  [ $SECONDS -lt $deadline ] || die "no game-over picture within 20 s of the last move"
  sleep 0.2
done
shot lost
same_as_window lost
[ "$(shown x/lost.bmp game_over)" -ge 950 ] || die "the lost game's screenshot lacks the game-over picture"
[ "$(shown x/lost.bmp game_win)" -lt 500 ] || die "the lost game shows the win picture"
d=$("$helper" diff x/start.bmp x/lost.bmp "${score_area[@]}" 8)
[ "$d" != 0 ] || die "the moves left look the same after $moves moves"
# A decided game takes no more moves (the button not pressed last).
read -r bx by < <(centre "but_color${others[$((moves % 2))]}")
click "$bx" "$by"
sleep 1
score_now after
score_differs after ref && die "a colour click after the loss changed the moves left"
log "game 1 lost"

# ---- Alt+Enter: to full screen and back --------------------------------------

# Each switch makes new surfaces; the whole screen must be drawn again, so
# the picture shows the lost game as before (not a black screen with the
# number displays alone). The screen (1024 x 768) has no mode of the
# game's size and no window manager answers the request for full screen:
# the game's window must cover the screen all the same, with the picture
# whole at its top-left corner and black right of and below it, and come
# back as the window it was. Twice, as a player may.
alt_enter() {
  # Enter goes up while Alt is still held, as a player presses it.
  timeout 10 xdotool keydown alt keydown Return keyup Return keyup alt
  sleep 1
  alive
}
# An X screenshot of the area x y w h of the screen, as a 24-bit BMP.
rootshot() {
  timeout 30 import -window root -crop "${4}x${5}+${2}+${3}" +repage -type TrueColor "BMP3:$1" ||
    die "import failed"
}
geometry() { xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
  /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'; }
black() { [ "$(identify -format '%[fx:maxima]' "$1")" = 0 ]; }
read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
[ "$screen_w" -gt 800 ] && [ "$screen_h" -gt 600 ] || die "the screen ($screen_w x $screen_h) is no larger than the game"
windowed=$(geometry)
for round in 1 2; do
  alt_enter
  park
  wait_still
  [ "$(geometry)" = "0 0 $screen_w $screen_h" ] ||
    die "full screen $round: the window is at $(geometry) (x y w h), not over the whole screen"
  rootshot "x/full$round.bmp" 0 0 800 600
  d=$("$helper" diff x/lost_window.bmp "x/full$round.bmp" 0 0 800 600 8)
  [ "$d" = 0 ] || die "full screen $round: $d pels of the screen's top-left 800 x 600 differ from the window before"
  rootshot "x/full${round}_right.bmp" 800 0 $((screen_w - 800)) "$screen_h"
  rootshot "x/full${round}_below.bmp" 0 600 800 $((screen_h - 600))
  black "x/full${round}_right.bmp" && black "x/full${round}_below.bmp" ||
    die "full screen $round: the screen beside or below the picture is not black"
  alt_enter
  park
  wait_still
  [ "$(geometry)" = "$windowed" ] || die "window $round: the window is at $(geometry), was at $windowed (x y w h)"
  xshot "x/back$round.bmp" 0 0 800 600
  d=$("$helper" diff x/lost_window.bmp "x/back$round.bmp" 0 0 800 600 8)
  [ "$d" = 0 ] || die "after Alt+Enter to full screen and back ($round), $d pels differ from the window before"
done
log "Alt+Enter to full screen and back, twice: the picture is whole at the screen's corner and in the window"

# ---- new games until one the planner can win ---------------------------------

read -r nx ny < <(centre but_new)
plan=()
for attempt in 1 2 3 4; do
  click "$nx" "$ny"
  wait_score_change "new game"
  shot "new$attempt"
  same_as_window "new$attempt"
  [ "$(shown "x/new$attempt.bmp" game_over)" -lt 500 ] || die "the new game still shows the game-over picture"
  d=$("$helper" diff x/start.bmp "x/new$attempt.bmp" "${score_area[@]}" 0)
  [ "$d" = 0 ] || die "a new game's moves left look unlike the first game's ($d pels differ)"
  "$helper" board "x/new$attempt.bmp" . >"x/board_new$attempt.txt" || die "the new board is not readable"
  cmp -s x/board1.txt "x/board_new$attempt.txt" && die "the new game has the first game's board"
  if "$helper" solve "x/board_new$attempt.txt" "$colours" "$start_x" "$start_y" "$moves" >x/plan.txt; then
    mapfile -t plan <x/plan.txt
    final=$attempt
    break
  fi
  log "no plan for new game $attempt within $moves moves; another new game"
done
[ ${#plan[@]} -gt 0 ] || die "the planner found no win on 4 new boards"
log "game 2: planned ${#plan[@]} moves: ${plan[*]}"

# ---- clicks while another window has the focus --------------------------------

# The focus goes to the root window; clicks on the game's colour buttons,
# quick and slow, must not make moves, neither then nor once the game has
# the focus again.
root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
[ -n "$root" ] || die "no root window id"
timeout 10 xdotool windowfocus "$root"
sleep 1
read -r bx by < <(centre "but_color${plan[0]}")
quick_click "$bx" "$by"
click "$bx" "$by"
sleep 1
timeout 10 xdotool windowfocus --sync "$wid"
sleep 1
alive
score_now after
score_differs after ref && die "clicks while another window had the focus changed the moves left"
log "clicks while the game was not in front made no move"

# ---- game 2: won -------------------------------------------------------------

for ((i = 0; i < ${#plan[@]}; i++)); do
  read -r bx by < <(centre "but_color${plan[$i]}")
  click "$bx" "$by"
  wait_score_change "move $((i + 1)) of game 2 (colour ${plan[$i]})"
done
# The game checks for a win once a second.
deadline=$((SECONDS + 20))
while :; do
  xshot x/won_window.bmp 0 0 800 600
  [ "$(shown x/won_window.bmp game_win)" -ge 950 ] && break
  alive
  [ $SECONDS -lt $deadline ] || die "no win picture within 20 s of the last planned move"
  sleep 0.2
done
shot won
same_as_window won
[ "$(shown x/won.bmp game_over)" -lt 500 ] || die "the won game shows the game-over picture"
# The board is one colour: the rows above the win picture show it (the
# picture hides the cells below, so reading stops at the first of them).
"$helper" board x/won.bmp . >x/board_won.txt 2>/dev/null || true
last=${plan[$((${#plan[@]} - 1))]}
cell_h=$(cfg cell_size_y vantrel.cfg)
rows=$(( ($(cfg game_win_y vantrel.cfg) - $(cfg board_y vantrel.cfg) - cell_h * 3 / 4 + cell_h - 1) / cell_h ))
[ "$rows" -ge 1 ] || die "no board row above the win picture"
awk -v rows="$rows" -v c="$last" 'NR >= 2 && NR <= rows + 1 { for (i = 1; i <= NF; i++) if ($i != 0 && $i != c) bad = 1; n++ }
  END { exit (bad || n != rows) }' x/board_won.txt || die "the won board's top $rows rows are not all colour $last"
d=$("$helper" diff "x/new$final.bmp" x/won.bmp "${best_area[@]}" 8)
[ "$d" != 0 ] || die "the best result display did not change after the win"
best_expected=$((moves - ${#plan[@]}))
log "game 2 won with $best_expected moves left"

# ---- closing -----------------------------------------------------------------

read -r ex ey < <(centre but_exit)
click "$ex" "$ey"
deadline=$((SECONDS + 30))
while kill -0 "$game" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || die "the game did not end within 30 s of EXIT"
  sleep 0.1
done
rc=0
wait "$game" || rc=$?
game=""
[ "$rc" = 0 ] || die "the game ended with code $rc"
log "the game ended by its EXIT button"

# ---- what it left ------------------------------------------------------------

[ "$(cfg best_result vantrel.cfg)" = "$best_expected" ] ||
  die "best_result saved as '$(cfg best_result vantrel.cfg)', expected $best_expected"
while IFS= read -r line; do
  case "$line" in
    --* | "" | best_result* | WINDOW_X* | WINDOW_Y*) continue ;;
  esac
  key=$(printf '%s' "$line" | sed 's/[[:space:]]*=.*//')
  [ "$(cfg "$key" vantrel.cfg)" = "$(cfg "$key" x/copied.cfg)" ] ||
    die "key $key saved as '$(cfg "$key" vantrel.cfg)', was '$(cfg "$key" x/copied.cfg)'"
done <x/copied.cfg
for ((n = 0; n < shots; n++)); do
  [ -f "${safe_caption}_$n.bmp" ] || die "screenshot ${safe_caption}_$n.bmp is missing"
done
[ ! -e "${safe_caption}_$shots.bmp" ] || die "more screenshots than F5 presses"
for f in x/*.bmp; do "$helper" diff "$f" "$f" 0 0 1 1 0 >/dev/null || die "$f is not a readable BMP file"; done

log "passed in $((SECONDS - started)) s: $shots screenshots, game 1 lost, game 2 won in ${#plan[@]} moves"
