#!/usr/bin/env bash
# The built LV2 bundle as lilv's tools see it: found by its URI on an LV2_PATH that holds only it, with the
# stereo audio ports, the atom control ports, the latency port, the eight parameters a host builds on and the
# maker's web and e-mail addresses.
#   lv2_lilv_test.sh --bundle DIR.lv2 --uri URI --homepage URL --email ADDRESS
set -euo pipefail
source "$(dirname "$0")/host_common.sh"

bundle="" uri="" homepage="" email=""
while [ $# -gt 0 ]; do
    case $1 in
        --bundle) bundle=$2; shift 2 ;;
        --uri) uri=$2; shift 2 ;;
        --homepage) homepage=$2; shift 2 ;;
        --email) email=$2; shift 2 ;;
        *) fail "unknown argument $1" ;;
    esac
done
[ -d "$bundle" ] || fail "no LV2 bundle at '$bundle'"
[ -n "$uri" ] || fail "no plug-in URI given"
[ -n "$homepage" ] && [ -n "$email" ] || fail "no maker's homepage or e-mail given"

# LV2_PATH names folders of bundles: this one holds a link to ours and nothing else.
mkdir "$scratch/lv2"
ln -s "$bundle" "$scratch/lv2/"
export LV2_PATH="$scratch/lv2"

found=$(lv2ls)
[ "$found" = "$uri" ] || fail "lv2ls lists '$found' where only $uri was expected"
echo "lv2ls: $found"

lv2info "$uri" >"$scratch/info.txt" || fail "lv2info cannot read $uri"

# The maker's addresses as lilv resolves them: a bare address would read as a file inside the bundle.
grep -qx "	Author Homepage: *$homepage" "$scratch/info.txt" \
    || fail "author homepage is not $homepage: $(grep 'Author Homepage' "$scratch/info.txt")"
grep -qx "	Author Email: *mailto:$email" "$scratch/info.txt" \
    || fail "author e-mail is not mailto:$email: $(grep 'Author Email' "$scratch/info.txt")"
echo "author: $homepage, mailto:$email"

# One line per port: "INDEX: Type: ... Symbol: ... Designation: ...".
awk '/^\tPort [0-9]+:/ { if (port != "") print port; port = $2; next }
     port != "" && NF { gsub(/^[ \t]+/, ""); port = port " " $0 }
     END { if (port != "") print port }' "$scratch/info.txt" >"$scratch/ports.txt"

lv2="http://lv2plug.in/ns/lv2core#"
# symbol, then the kinds the port must have
expected_ports=(
    "audio_in_1 ${lv2}AudioPort ${lv2}InputPort port-groups#left"
    "audio_in_2 ${lv2}AudioPort ${lv2}InputPort port-groups#right"
    "audio_out_1 ${lv2}AudioPort ${lv2}OutputPort port-groups#left"
    "audio_out_2 ${lv2}AudioPort ${lv2}OutputPort port-groups#right"
    "in http://lv2plug.in/ns/ext/atom#AtomPort ${lv2}InputPort ${lv2}control"
    "out http://lv2plug.in/ns/ext/atom#AtomPort ${lv2}OutputPort ${lv2}control"
    "latency ${lv2}ControlPort ${lv2}OutputPort ${lv2}reportsLatency"
)
for entry in "${expected_ports[@]}"; do
    read -r symbol kinds <<<"$entry"
    line=$(grep -E "Symbol: +$symbol( |$)" "$scratch/ports.txt") || fail "no port '$symbol' in: $(cat "$scratch/ports.txt")"
    for kind in $kinds; do
        grep -qF "$kind" <<<"$line" || fail "port '$symbol' is not $kind: $line"
    done
    echo "port: $symbol ($kinds)"
done

audio_ports=$(grep -c "${lv2}AudioPort" "$scratch/ports.txt" || true)
[ "$audio_ports" -eq 4 ] || fail "$audio_ports audio ports where a stereo insert has 4"

latency_index=$(grep -E "Symbol: +latency( |$)" "$scratch/ports.txt" | cut -d: -f1)
grep -q "Has latency: *yes, reported by port $latency_index\$" "$scratch/info.txt" \
    || fail "lilv does not see port $latency_index as the latency port: $(grep 'Has latency' "$scratch/info.txt")"

# The parameters a host may set are the plug-in's patch:writable properties, "<URI>:<id>".
lv2info -p "$scratch/description.ttl" "$uri" >/dev/null
ids=$(awk '/patch#writable>/ { on = 1 } on { print } on && /;[ \t]*$/ { exit }' "$scratch/description.ttl" \
    | grep -o "<$uri:[A-Za-z]*>" | sed "s|<$uri:||; s|>||" | sort | tr '\n' ' ')
expected_ids="air attack ceiling gain lookahead mode release truePeak "
[ "$ids" = "$expected_ids" ] || fail "writable parameters are '$ids', expected '$expected_ids'"
echo "parameters: $ids"
echo "PASS: lilv finds $uri with its maker, ports and parameters"
