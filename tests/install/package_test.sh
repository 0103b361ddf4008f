#!/usr/bin/env bash
# The Debian packages as a user installs them: each one carries the
# documentation Debian expects in /usr/share/doc/PACKAGE/ (the copyright in
# the machine-readable format, the changelog compressed with gzip -9n, no
# other large file uncompressed), the library's package carries the README
# and recommends the windows' package, and the changelog names the
# version being packaged.
# shellcheck source=tests/install/packages.sh
source "$(dirname "$0")/packages.sh"
shopt -s nullglob
packages=("$debs"/*.deb)
((${#packages[@]} >= 2)) || { cat "$work/cpack.txt"; echo "FAIL: no packages made"; exit 1; }

copyright_format="Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
for deb in "${packages[@]}"; do
  package=$(dpkg-deb -f "$deb" Package)
  version=$(dpkg-deb -f "$deb" Version)
  tree=$work/tree-$package
  dpkg-deb -x "$deb" "$tree"
  doc=$tree/usr/share/doc/$package
  [[ -f $doc/copyright ]] || { fail "$package has no /usr/share/doc/$package/copyright"; continue; }
  [[ $(head -n 1 "$doc/copyright") == "$copyright_format" ]] ||
    fail "$package: the copyright is not in the machine-readable format"
  grep -q "^Files: \*$" "$doc/copyright" && grep -q "^License: " "$doc/copyright" ||
    fail "$package: the copyright has no Files: * stanza with a License"
  # A version without a Debian revision makes a native package: its one
  # changelog is changelog.gz.
  if [[ $version == *-* ]]; then changelog=changelog.Debian.gz; else changelog=changelog.gz; fi
  if [[ ! -f $doc/$changelog ]]; then
    fail "$package has no /usr/share/doc/$package/$changelog"
  else
    gzip -t "$doc/$changelog" || fail "$package: $changelog is not gzip"
    # -n: no name or time stamp in the header, so that builds are reproducible.
    [[ $(od -An -tu1 -j4 -N4 "$doc/$changelog" | tr -s ' ') == " 0 0 0 0" ]] ||
      fail "$package: $changelog carries a time stamp (not gzip -n)"
    gzip -dc "$doc/$changelog" > "$work/changelog"
    [[ $(dpkg-parsechangelog -l "$work/changelog" -S Version) == "${version%-*}" ]] ||
      fail "$package: the changelog's latest entry is not version $version"
  fi
  while IFS= read -r big; do
    fail "$package: ${big#"$tree"} is over 4 kB and not compressed"
  done < <(find "$doc" -type f ! -name '*.gz' ! -name copyright -size +4k)
done

runtime=$(ls "$debs"/tessalydnc_*.deb)
[[ -f $work/tree-tessalydnc/usr/share/doc/tessalydnc/README.md.gz ]] ||
  fail "tessalydnc has no README in /usr/share/doc/tessalydnc/"
if compgen -G "$debs/tessalydnc-wx_*.deb" > /dev/null; then
  [[ $(dpkg-deb -f "$runtime" Recommends) == *tessalydnc-wx* ]] ||
    fail "tessalydnc does not recommend tessalydnc-wx"
fi
if ((failures > 0)); then
  for deb in "${packages[@]}"; do dpkg-deb -I "$deb"; dpkg-deb --contents "$deb"; done
  exit 1
fi
echo "packages: ${#packages[@]} with copyright, changelog and README; tessalydnc recommends its windows"
