#!/usr/bin/env bash
# The network text on a terminal: runs the program at author level on
# tests/data/kthwos-1.txt (about 8 million screen lines) with its screen in a
# tmux pane of 80 x 25, and times `cat` of the very bytes that run puts on the
# screen, in the same pane, as the floor. The figure that counts is run / cat.
#
# Usage: bench/terminal_echo.sh BUILD_DIR   (BENCH_REPEAT=N runs N pairs)
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v tmux >/dev/null || ! command -v script >/dev/null; then
  echo "terminal echo: skipped (needs tmux and script)"
  exit 0
fi
work="$build/bench-work/terminal"
rm -rf "$work" && mkdir -p "$work/run"
cp "$root/tests/data/kthwos-1.txt" "$work/run/data.txt"

# The screen bytes of one run, as the program wrote them: `script` records
# them through a terminal that turned each LF into CR LF; that is undone.
(cd "$work/run" && script -q -c "printf NA3 | '$build/wosnet'" "$work/typescript" >/dev/null)
python3 - "$work/typescript" "$work/screen.bin" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
data = data[data.index(b'\n') + 1:]           # script's own first line
end = data.rfind(b'\nScript done')
if end >= 0:
    data = data[:end]
open(sys.argv[2], 'wb').write(data.replace(b'\r\r\n', b'\r\n'))
PY

cat > "$work/pair.sh" <<PANE
#!/usr/bin/env bash
now() { date +%s.%N; }
cd "$work/run" && find . -maxdepth 1 -type f ! -name data.txt -delete
sync; sleep 1
s=\$(now); cat "$work/screen.bin"; e=\$(now)
cat_t=\$(echo "\$e - \$s" | bc)
sync; sleep 1
s=\$(now); printf NA3 | "$build/wosnet"; e=\$(now)
run_t=\$(echo "\$e - \$s" | bc)
clear
echo "\$cat_t \$run_t" >> "$work/times.txt"
tmux wait-for -S wosnet-echo
PANE
chmod +x "$work/pair.sh"
session=wosnet-echo-$$
tmux new-session -d -s "$session" -x 80 -y 25
trap 'tmux kill-session -t "$session" 2>/dev/null || true' EXIT
for _ in $(seq "${BENCH_REPEAT:-1}"); do
  tmux send-keys -t "$session" "clear; $work/pair.sh" Enter
  tmux wait-for wosnet-echo
done
ratios=()
while read -r cat_t run_t; do
  ratio=$(echo "scale=2; $run_t / $cat_t" | bc)
  ratios+=("$ratio")
  printf 'terminal echo (kthwos-1, author level, tmux 80x25): screen=%s bytes cat=%.2fs run=%.2fs ratio=%s\n' \
    "$(stat -c %s "$work/screen.bin")" "$cat_t" "$run_t" "$ratio"
done < "$work/times.txt"
if [ "${#ratios[@]}" -gt 1 ]; then
  printf 'terminal echo ratios %s median=%s\n' "${ratios[*]}" \
    "$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{r[NR]=$1} END {print r[int((NR+1)/2)]}')"
fi
rm -rf "$work"
