# Side-by-side rounds of a velmora command against an ffmpeg command, shared by the
# benchmark scripts (sourced, not run). Needs hyperfine, jq, awk and /usr/bin/time.
#
# The machine may be shared: short side-by-side rounds keep a change of load from
# falling on one command only, and the ratio reported is the median of the rounds'
# ratios, which one disturbed round cannot move. The order inside a round alternates,
# so neither command always runs straight after the other has filled the caches.
#
# Settings, changed by the sourcing script before calling compare_rounds:
rounds_dir=""           # folder for the rounds' JSON files (must exist)
rounds_count=5          # rounds
rounds_runs=2           # runs of each command per round
rounds_warmup=1         # warm-up runs of each command in the first round
rounds_rewarm=0         # warm-up runs of each command in every later round: for short
                        # commands, whose first run after the other's is the slow one
rounds_prepare=""       # shell command run before every run, e.g. emptying the output folder
rounds_shell=1          # 0: hyperfine runs the commands without a shell (-N), for short ones
rounds_after_single=""  # function called as FN velmora|ffmpeg after each command's single
                        # run (the peak memory one), while its output is still there

# median of the numbers on standard input, one a line
rounds_median() {
    sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) exit 1
                                        print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'
}

# One run of the command under /usr/bin/time -v: prints its peak resident memory in kB.
# A failing command fails the caller (the pipeline's status is the command's).
rounds_peak_kb() {
    [ -z "$rounds_prepare" ] || sh -c "$rounds_prepare"
    /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}

# mean over the rounds of one field (mean, user, system) of one named command's results
rounds_mean_of() {
    local label=$1 name=$2 field=$3
    jq -s --arg n "$name" "[.[].results[] | select(.command == \$n) | .$field] | add / length" \
        "$rounds_dir/$label".round*.json
}

# compare_rounds LABEL VELMORA-COMMAND FFMPEG-COMMAND
# Runs each command once alone for its peak memory (and rounds_after_single), then the
# rounds; prints one summary line on standard output, hyperfine's own report on standard
# error. The commands are shell command lines (or, with rounds_shell=0, words split on
# blanks).
compare_rounds() {
    local label=$1 ours=$2 theirs=$3
    [ -d "$rounds_dir" ] || { echo "rounds: no folder for the results ('$rounds_dir')" >&2; return 1; }

    local pv pf
    pv=$(rounds_peak_kb "$ours")
    [ -z "$rounds_after_single" ] || "$rounds_after_single" velmora
    pf=$(rounds_peak_kb "$theirs")
    [ -z "$rounds_after_single" ] || "$rounds_after_single" ffmpeg

    local opts=(--style basic --runs "$rounds_runs")
    [ -z "$rounds_prepare" ] || opts+=(--prepare "$rounds_prepare")
    [ "$rounds_shell" = 1 ] || opts+=(-N)
    rm -f "$rounds_dir/$label".round*.json
    local r warm ratios=()
    for r in $(seq 1 "$rounds_count"); do
        warm=$rounds_rewarm
        [ "$r" -eq 1 ] && warm=$rounds_warmup
        local json=$rounds_dir/$label.round$r.json
        echo "-- $label round $r of $rounds_count" >&2
        if [ $((r % 2)) -eq 1 ]; then
            hyperfine "${opts[@]}" --warmup "$warm" --export-json "$json" \
                -n velmora "$ours" -n ffmpeg "$theirs" >&2
        else
            hyperfine "${opts[@]}" --warmup "$warm" --export-json "$json" \
                -n ffmpeg "$theirs" -n velmora "$ours" >&2
        fi
        ratios+=("$(jq '(.results[] | select(.command == "velmora") | .mean) /
                        (.results[] | select(.command == "ffmpeg") | .mean)' "$json")")
    done
    local median
    median=$(printf '%s\n' "${ratios[@]}" | rounds_median)
    local shown
    shown=$(printf '%.3f ' "${ratios[@]}")
    printf '%s: wall ratio velmora/ffmpeg %.3f (median of %d rounds x %d runs: %s)  mean wall velmora %.3f s ffmpeg %.3f s  mean cpu user velmora %.3f s ffmpeg %.3f s  peak memory velmora %s kB ffmpeg %s kB\n' \
        "$label" "$median" "$rounds_count" "$rounds_runs" "${shown% }" \
        "$(rounds_mean_of "$label" velmora mean)" "$(rounds_mean_of "$label" ffmpeg mean)" \
        "$(rounds_mean_of "$label" velmora user)" "$(rounds_mean_of "$label" ffmpeg user)" \
        "$pv" "$pf"
}
