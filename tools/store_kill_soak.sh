#!/usr/bin/env bash
# Kills the headless autopilot with SIGKILL at random moments, over and over, on one data
# folder, and checks the store after each kill: the database passes SQLite's integrity check
# and neither the passed level nor the coin balance ever goes backwards.
#   tools/store_kill_soak.sh [ROLLWAY] [KILLS]
# Needs python3 (its sqlite3 module reads the store). Prints one summary line.
set -u
rollway=${1:-build/release/rollway}
kills=${2:-300}
data=$(mktemp -d /tmp/rollway-kill-soak-XXXXXX)
trap 'rm -rf "$data"' EXIT

read_store() {
    python3 - "$data/prefs.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
ok = db.execute("PRAGMA integrity_check").fetchone()[0]
values = dict(db.execute("SELECT key, value FROM prefs WHERE kind = 0"))
print(ok, values.get("MaxPassedLevel", 0), values.get("QUILLMOOR_COINS", 0))
PY
}

level=0 coins=0 corrupt=0 backwards=0 refused=0 done=0
for ((i = 1; i <= kills; i++)); do
    "$rollway" --headless --autoplay --levels 1000000 --seed "$i" --data-dir "$data" \
        >"$data/out.txt" 2>&1 &
    pid=$!
    # Somewhere between start-up and well into play.
    sleep "0.$(printf '%03d' $((RANDOM % 1000)))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    grep -q "already running" "$data/out.txt" && refused=$((refused + 1))
    [ -f "$data/prefs.db" ] || continue
    read -r ok nowLevel nowCoins < <(read_store)
    done=$((done + 1))
    [ "$ok" = "ok" ] || corrupt=$((corrupt + 1))
    if [ "$nowLevel" -lt "$level" ] || [ "$nowCoins" -lt "$coins" ]; then
        backwards=$((backwards + 1))
    fi
    level=$nowLevel coins=$nowCoins
done
echo "kills=$kills checked=$done corrupt=$corrupt backwards=$backwards refused_by_lock=$refused" \
     "final_level=$level final_coins=$coins"
