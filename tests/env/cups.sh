#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A private CUPS server for tests: its own folder, reachable only through a socket file in it,
# touching nothing of the machine's own print system. Run by root, the server runs its backend as
# root; run by any other user, the server, its backend and its folder are that user's.
#
# As a command:
#   tests/env/cups.sh start DIR              start a server in the empty or missing folder DIR;
#                                            prints "CUPS_SERVER=DIR/cups.sock" once it answers
#   tests/env/cups.sh raw-queue DIR NAME OUT add the raw queue NAME; every job's bytes arrive
#                                            unchanged in OUT (see "Output" below)
#   tests/env/cups.sh pdf-queue DIR NAME OUT the same queue for a program that prints through its
#                                            printer driver: the job is the PDF it sends, so OUT
#                                            receives a PDF file per job
#   tests/env/cups.sh paper-queue DIR NAME OUT PAPER
#                                            a queue with a driver description (tests/env/paper.ppd)
#                                            whose default paper is PAPER (Letter, Legal or A4);
#                                            it passes the PDF it is sent to OUT unchanged
#   tests/env/cups.sh default DIR NAME       make NAME the server's default printer
#   tests/env/cups.sh remove-queue DIR NAME  remove the queue NAME
#   tests/env/cups.sh stop DIR               stop the server (the folder stays for the caller)
#
# Sourced (from shell end-to-end tests):
#   . tests/env/cups.sh
#   cups_start "$dir"             # also exports CUPS_SERVER
#   cups_raw_queue "$dir" Laser "$dir/out/laser"
#   cups_default "$dir" Laser
#   ...                           # lp, lpstat, libcups and Qt now use the private server
#   cups_stop "$dir"
#   cups_wait_output "$dir/out/laser" 1 10    # waits until 1 job file exists (10 s at most)
#
# Output: when OUT is a folder, each job lands in OUT/job-<id> (written aside, then renamed, so a
# file that exists is complete); otherwise OUT itself is replaced by every job. The server's log
# is DIR/log/error_log.

cups__log() { echo "cups.sh: $*" >&2; }

# cupsd and lpadmin live in the system's sbin folders, which a normal user's PATH leaves out.
case ":$PATH:" in
    *:/usr/sbin:*) ;;
    *) PATH="$PATH:/usr/sbin:/sbin" ;;
esac

cups__conf() {
    local dir=$1
    cat >"$dir/etc/cupsd.conf" <<EOF
Listen $dir/cups.sock
Browsing No
WebInterface No
IdleExitTimeout 0
LogLevel warn
MaxLogSize 0
DefaultAuthType None
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
ServerBin $dir/serverbin
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
Printcap $dir/state/printcap
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
SystemGroup root
EOF
}

# Copies the job to the path in DEVICE_URI ("capture:/path"): arguments are job-id user title
# copies options [file]; without a file the job comes on standard input.
cups__backend() {
    local file=$1
    cat >"$file" <<'EOF'
#!/bin/sh
if [ $# -eq 0 ]; then
    echo 'file capture "Unknown" "Test output that keeps every byte"'
    exit 0
fi
dest=${DEVICE_URI#*:}
dest=${dest#//}
if [ -d "$dest" ]; then
    part="$dest/.job-$1.part"
    final="$dest/job-$1"
else
    part="$dest.part"
    final="$dest"
fi
if [ $# -ge 6 ]; then
    cat -- "$6" >"$part" || exit 1
else
    cat >"$part" || exit 1
fi
chmod 0644 "$part"
mv -f -- "$part" "$final" || exit 1
exit 0
EOF
    # Owned by root and closed to others, CUPS runs it as root, so it may write anywhere the
    # test asks; a server of another user runs it as that user.
    [ "$(id -u)" -ne 0 ] || chown root:root "$file"
    chmod 0700 "$file"
}

cups_start() {
    local dir=${1:?cups_start needs a folder}
    mkdir -p "$dir" || return 1
    dir=$(cd "$dir" && pwd) || return 1
    if [ -e "$dir/cupsd.pid" ] && kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
        cups__log "a server already runs in $dir"
        return 1
    fi
    chmod 0755 "$dir"
    mkdir -p "$dir"/{etc,spool,cache,state,log,serverbin,tmp} "$dir/serverbin/backend"
    if [ "$(id -u)" -eq 0 ]; then
        chown root:lp "$dir/spool" "$dir/tmp"
        chmod 1770 "$dir/spool" "$dir/tmp"
    else
        chmod 0700 "$dir/spool" "$dir/tmp"
    fi
    chmod 0755 "$dir/etc" "$dir/cache" "$dir/state" "$dir/log" "$dir/serverbin" "$dir/serverbin/backend"
    local part
    for part in filter daemon cgi-bin notifier monitor driver; do
        ln -sfn "/usr/lib/cups/$part" "$dir/serverbin/$part"
    done
    cups__backend "$dir/serverbin/backend/capture"
    cups__conf "$dir"
    rm -f "$dir/cups.sock"

    # Detached from the caller's output, so a caller that reads this script's output is not held.
    cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
        </dev/null >>"$dir/log/cupsd.out" 2>&1 &
    local pid=$!
    echo "$pid" >"$dir/cupsd.pid"

    export CUPS_SERVER="$dir/cups.sock"
    local i
    for ((i = 0; i < 1000; i++)); do
        # lpstat -r exits 0 whether or not the server answers; only its words tell.
        if [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ]; then
            return 0
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            cups__log "cupsd ended at start; see $dir/log/"
            cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null
            return 1
        fi
        sleep 0.01
    done
    cups__log "cupsd did not answer within 10 s"
    cups_stop "$dir"
    return 1
}

cups_stop() {
    local dir=${1:?cups_stop needs a folder}
    [ -e "$dir/cupsd.pid" ] || return 0
    local pid
    pid=$(cat "$dir/cupsd.pid")
    rm -f "$dir/cupsd.pid"
    kill -TERM "$pid" 2>/dev/null || return 0
    local i
    for ((i = 0; i < 500; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
    fi
    # Reaps it when it is our own child (sourced use); harmless otherwise.
    wait "$pid" 2>/dev/null
    return 0
}

cups_raw_queue() {
    local dir=${1:?folder} name=${2:?queue name} out=${3:?output path}
    case "$out" in /*) ;; *) out="$(pwd)/$out" ;; esac
    export CUPS_SERVER="$dir/cups.sock"
    # lpadmin warns on stderr that raw queues are deprecated; that is expected.
    lpadmin -p "$name" -E -v "capture:$out" -m raw 2>/dev/null || {
        cups__log "lpadmin could not add $name"
        return 1
    }
}

cups_pdf_queue() { cups_raw_queue "$@"; }

cups_remove_queue() {
    local dir=${1:?folder} name=${2:?queue name}
    CUPS_SERVER="$dir/cups.sock" lpadmin -x "$name"
}

cups_paper_queue() {
    local dir=${1:?folder} name=${2:?queue name} out=${3:?output path} paper=${4:?paper}
    case "$out" in /*) ;; *) out="$(pwd)/$out" ;; esac
    export CUPS_SERVER="$dir/cups.sock"
    lpadmin -p "$name" -E -v "capture:$out" -P "$(dirname "${BASH_SOURCE[0]}")/paper.ppd" \
        -o "PageSize=$paper" 2>/dev/null || {
        cups__log "lpadmin could not add $name"
        return 1
    }
}

cups_default() {
    local dir=${1:?folder} name=${2:?queue name}
    CUPS_SERVER="$dir/cups.sock" lpadmin -d "$name"
}

# Waits until OUT (a folder) holds COUNT job files; fails after SECONDS.
cups_wait_output() {
    local out=${1:?output folder} count=${2:?count} seconds=${3:-10}
    local i n
    for ((i = 0; i < seconds * 100; i++)); do
        n=$(find "$out" -maxdepth 1 -name 'job-*' 2>/dev/null | wc -l)
        [ "$n" -ge "$count" ] && return 0
        sleep 0.01
    done
    return 1
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -u
    cmd=${1:-}
    case "$cmd" in
        start)
            cups_start "${2:?usage: $0 start DIR}" || exit 1
            echo "CUPS_SERVER=$CUPS_SERVER"
            ;;
        raw-queue) cups_raw_queue "${2:?DIR}" "${3:?NAME}" "${4:?OUT}" ;;
        pdf-queue) cups_pdf_queue "${2:?DIR}" "${3:?NAME}" "${4:?OUT}" ;;
        paper-queue) cups_paper_queue "${2:?DIR}" "${3:?NAME}" "${4:?OUT}" "${5:?PAPER}" ;;
        default) cups_default "${2:?DIR}" "${3:?NAME}" ;;
        remove-queue) cups_remove_queue "${2:?DIR}" "${3:?NAME}" ;;
        stop) cups_stop "${2:?usage: $0 stop DIR}" ;;
        *)
            echo "usage: $0 start|raw-queue|pdf-queue|paper-queue|default|remove-queue|stop DIR ..." >&2
            exit 2
            ;;
    esac
fi
