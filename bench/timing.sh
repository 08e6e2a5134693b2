# Timing helpers for the compare scripts (sourced, not run).
# secs CMD...: seconds the command took, the best of RUNS runs (default 3: a busy machine
# only adds time), or "fail" when it did not succeed (a crash is no time to compare).
runs="${RUNS:-3}"
secs() {
  local s e t best=""
  for _ in $(seq "$runs"); do
    s=$(date +%s.%N)
    if ! "$@" >/dev/null 2>&1; then
      echo fail
      return
    fi
    e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}
# show SECONDS: three decimals, or the marker as it is.
show() { case "$1" in fail | -) echo "$1" ;; *) printf "%.3f" "$1" ;; esac; }
