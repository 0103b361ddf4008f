#!/usr/bin/env bash
# The example payloads of docs/payloads.md meet their topic's schema: each
# line of a json block stands for a payload of the topic its section names.
set -euo pipefail
docs=$1
examples=$(awk '/^## / { topic = $2 } /^```json$/ { copy = 1; next } /^```$/ { copy = 0 }
                copy { print "examples/" topic " " $0 }' "$docs")
[[ -n $examples ]] || { echo "FAIL: no example in $docs"; exit 1; }
"$(dirname "$0")/check_payloads.py" <(echo "$examples")
echo "the examples of $docs meet their schemas"
