# Sourced by the scripts that build libraries from Debian's source packages at pinned versions.

# The pinned versions, shared by the Windows lane and the Linux launcher's own libraries; a
# version the archive no longer serves stops the build where it is fetched.
openssl_version=3.0.22-1~deb12u2
libarchive_version=3.6.2-1+deb12u5
curl_version=7.88.1-10+deb12u15

# fetch_debian_sources WORK PACKAGE=VERSION...: unpacks each source package into WORK, through a
# private apt state there (the machine's own archive addresses with deb-src), leaving the
# machine's apt configuration alone. Appends what apt says to $log.
fetch_debian_sources() {
  local work=$1 dsc
  shift
  debian_source_state "$work"
  (
    cd "$work"
    for pinned in "$@"; do
      apt-get "${apt_options[@]}" source --download-only "$pinned" >>"$log" 2>&1
    done
    for dsc in *.dsc; do
      dpkg-source --no-check -x "$dsc" >>"$log" 2>&1
    done
  )
}

# debian_source_state WORK: a private apt state in WORK that knows the source packages of the
# machine's own archives (security updates included), brought up to date; sets `apt_options` to
# use it. Appends what apt says to $log.
debian_source_state() {
  local work=$1 sources
  mkdir -p "$work/apt/lists/partial" "$work/apt/parts"
  for sources in /etc/apt/sources.list.d/*.sources; do
    [[ -f $sources ]] && grep -q "debian" "$sources" &&
      sed 's/^Types: deb$/Types: deb-src/' "$sources" >"$work/apt/parts/$(basename "$sources")"
  done
  # A machine set up with the one-line format instead.
  if [[ -f /etc/apt/sources.list ]] && grep -q '^deb .*debian' /etc/apt/sources.list; then
    sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list >"$work/apt/parts/sources.list"
  fi
  apt_options=(-o "Dir::Etc::sourcelist=/dev/null" -o "Dir::Etc::sourceparts=$work/apt/parts"
               -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache")
  apt-get "${apt_options[@]}" update >>"$log" 2>&1
}

# keep_licence_texts SOURCE DEST FILE...: what a program built from the unpacked source package
# SOURCE must carry: its Debian copyright file, its version (from debian/changelog) and the named
# licence files, into DEST (the notices are made from these: packaging/notices/make_notices.py).
keep_licence_texts() {
  local source=$1 dest=$2 file
  shift 2
  mkdir -p "$dest"
  cp "$source/debian/copyright" "$dest/copyright"
  (cd "$source" && dpkg-parsechangelog -S Source && dpkg-parsechangelog -S Version) >"$dest/package"
  for file in "$@"; do
    install -D -m 644 "$source/$file" "$dest/$(basename "$file")"
  done
}
