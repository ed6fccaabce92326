#!/usr/bin/env bash
# Another program of the Linux host that changes a run's temp.txt at a known
# moment, for the Windows tests under Wine (kem.exe is a Linux process there,
# and Linux programs heed no share modes): it waits until a process has the
# folder's temp.txt mapped (it is reading it) or, with "writing", also has its
# new output open under its hidden name; stops that process (SIGSTOP), runs
# the change in the folder, and lets the process go on (SIGCONT). At the end
# it writes what happened to the status file: "changed", or the reason it
# could not ("not seen": no such process within a minute).
# Usage: change_input_of_run.sh FOLDER mapped|writing CHANGE-SCRIPT STATUS-FILE
set -uo pipefail
folder=$(realpath "$1") moment=$2 change=$3 status=$4

finish() {
  printf '%s\n' "$1" > "$status.part" && mv "$status.part" "$status"
  exit 0
}

# The process that has the folder's temp.txt mapped.
pid=
for ((i = 0; i < 60000; ++i)); do
  maps=$(grep -lsF -- " $folder/temp.txt" /proc/[0-9]*/maps | head -n1)
  if [ -n "$maps" ]; then
    pid=${maps#/proc/}
    pid=${pid%/maps}
    break
  fi
  sleep 0.001
done
[ -n "$pid" ] || finish "not seen"

# The hidden name of the new output once it has its number (not the first, kem-0-).
# One program a look, so that a loaded machine still looks often enough to
# find the run in its few writing moments.
writing() {
  [ -n "$(find /proc/"$pid"/fd -lname "$folder/.jwc_temp.txt.kem-*" ! -lname "$folder/.jwc_temp.txt.kem-0-*" \
    -print -quit 2>/dev/null)" ]
}
if [ "$moment" = writing ]; then
  for ((i = 0; i < 60000; ++i)); do
    writing && break
    [ -d /proc/"$pid" ] || finish "ended before it wrote"
    sleep 0.001
  done
fi

kill -STOP "$pid" 2>/dev/null || finish "ended before the change"
# Until it stands still.
for ((i = 0; i < 60000; ++i)); do
  state=$(sed 's/.*) //' /proc/"$pid"/stat 2>/dev/null | cut -c1)
  [ "$state" = T ] && break
  [ -n "$state" ] || finish "ended before the change"
  sleep 0.001
done
(cd "$folder" && sh "$change") || { kill -CONT "$pid"; finish "the change failed"; }
kill -CONT "$pid"
finish changed
