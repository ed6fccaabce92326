# What the package checks share, sourced by each: a scratch folder of its
# own, removed when the check ends, and fail, which names the check and the
# fault and makes the check end with status 1 (status) once it has looked
# at everything.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "$(basename "$0" .sh): $*" >&2
  status=1
}
