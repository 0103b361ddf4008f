# Reads a line trace of tessaly-dnc --trace and writes every byte in it as
# one line "DIRECTION HEX" (e.g. "PC>CNC 05"), in order; remarks and the
# blank lines between exchanges carry no bytes.
function put(value) { printf "%s %02X\n", direction, value }
function word_bytes(word,    k) {
  if (word in code) {
    put(code[word])
  } else if (word ~ /^<(BCC )?0x[0-9A-F][0-9A-F]>$/) {
    printf "%s %s\n", direction, substr(word, length(word) - 2, 2)
  } else if (word ~ /^</) {
    print "unknown word " word > "/dev/stderr"
    exit 1
  } else {
    for (k = 1; k <= length(word); k++) put(ord[substr(word, k, 1)])
  }
}
BEGIN {
  split("NUL SOH STX ETX EOT ENQ ACK BEL BS HT LF VT FF CR SO SI " \
        "DLE DC1 DC2 DC3 DC4 NAK SYN ETB CAN EM SUB ESC FS GS RS US", names, " ")
  for (i = 1; i <= 32; i++) code["<" names[i] ">"] = i - 1
  code["<SP>"] = 32
  code["<LT>"] = 60
  code["<DEL>"] = 127
  for (i = 33; i < 127; i++) ord[sprintf("%c", i)] = i
}
/^#/ || NF == 0 { next }
{
  direction = $2
  rest = $0
  sub(/^[^ ]+ [^ ]+ /, "", rest)
  while (rest != "") {
    if (!match(rest, /^<[^>]*>/) && !match(rest, /^[^ <]+/)) {
      print "cannot read: " rest > "/dev/stderr"
      exit 1
    }
    word_bytes(substr(rest, 1, RLENGTH))
    rest = substr(rest, RLENGTH + 1)
    sub(/^ /, "", rest)
  }
}
