#!/bin/sh
# Stands in for the user's web browser: the default handler of http(s) in the
# test's mimeapps.list. It loads the address it is given once, like a browser
# whose user is already signed in at the identity provider, and hands the
# "lyrvan:" address the provider redirects to back to the desktop, which
# starts the program with it as its only argument (xdg-open, as a browser
# does for a scheme it does not know).
# It is started by the program, so a test steers it through files in the
# folder $LYRVAN_BROWSER_DIR rather than through its environment:
#   log         written: each address and what became of it, one line each
#   focus       when present, it first shows a window and takes the input
#               focus, as a real browser window would (its pid: window.pid)
#   hold        when present, the callback address goes to the file
#               "callback" instead of being opened (the user finishes later)
dir=${LYRVAN_BROWSER_DIR:-/nonexistent}
log=$dir/log
[ -d "$dir" ] || log=/dev/null
note() { printf '%s\n' "$*" >> "$log"; }

if [ $# -ne 1 ]; then
  note "refused: $# arguments"
  exit 2
fi
url=$1
case $url in
  http://* | https://*) ;;
  *) note "refused: not a web address: $url"; exit 2 ;;
esac
note "open $url"

if [ -e "$dir/focus" ]; then
  xmessage -name lyrvan-standin-browser -title "Stand-in browser" "Signing in to Lyrvan" >/dev/null 2>&1 &
  echo $! > "$dir/window.pid"
  win=$(timeout 5 xdotool search --sync --onlyvisible --name "^Stand-in browser$" 2>/dev/null | head -n 1)
  [ -n "$win" ] && timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null
  note "focused $(xdotool getwindowfocus 2>/dev/null)"
fi

# One request, redirects not followed: the provider answers 302 to the
# callback address.
headers=$(curl -sS --max-time 10 -o /dev/null -D - -- "$url" | tr -d '\r')
status=$(printf '%s\n' "$headers" | sed -n '1s/^HTTP\/[0-9.]* \([0-9]*\).*/\1/p')
location=$(printf '%s\n' "$headers" | sed -n 's/^[Ll]ocation: //p' | head -n 1)
case $location in
  lyrvan://*) ;;
  *) note "no callback: status $status, location '$location'"; exit 1 ;;
esac

if [ -e "$dir/hold" ]; then
  printf '%s\n' "$location" > "$dir/callback"
  note "held the callback"
  exit 0
fi
xdg-open "$location"
rc=$?
note "handed the callback over: xdg-open exited $rc"
exit $rc
