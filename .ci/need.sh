# Sourced by the CI scripts: `need PACKAGE...` installs the Debian packages of the list that this
# machine lacks (an :i386 one adds that architecture first), waiting while another installer holds
# the package lock.
need() {
  local missing=() package attempt
  for package in "$@"; do
    dpkg -s "$package" > /dev/null 2>&1 || missing+=("$package")
  done
  ((${#missing[@]} > 0)) || return 0
  echo "installing: ${missing[*]}"
  local as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  for attempt in 1 2 3 4 5 6; do
    if "${as_root[@]}" apt-get update -qq > /dev/null 2>&1 &&
      "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" > /dev/null; then
      return 0
    fi
    sleep 10
  done
  echo "could not install ${missing[*]}" >&2
  return 1
}
