# Sourced by with-test-services.sh: a private cupsd with one virtual PDF printer.
# Everything lives under $VELNORA_TEST_RUNTIME/cups; the daemon listens on a socket there only, and
# CUPS_SERVER points libcups (and lpadmin/lpstat) at it. The system's own cupsd is never touched.
# The cups-pdf backend reads its settings from a fixed system path, so the daemon runs in a private
# mount namespace where that one file is replaced by ours (output into $VELNORA_TEST_PDF_OUT).

velnora_cups_dir="$VELNORA_TEST_RUNTIME/cups"
velnora_cups_pid=""

stop_cups() {
    if [ -n "$velnora_cups_pid" ]; then
        kill "$velnora_cups_pid" 2>/dev/null || true
        wait "$velnora_cups_pid" 2>/dev/null || true
        velnora_cups_pid=""
    fi
}

velnora_start_cups() {
    local dir="$velnora_cups_dir"
    if [ ! -x /usr/sbin/cupsd ] || [ ! -x /usr/lib/cups/backend/cups-pdf ]; then
        echo "cups.sh: cupsd or cups-pdf is missing; printer tests will be skipped" >&2
        return 0
    fi
    # Filters run as the lp user: it must be able to pass through to the spool folder.
    chmod 0711 "$VELNORA_TEST_RUNTIME"
    mkdir -p "$dir"/{spool/tmp,cache,state,log,ppd,pdf,ssl}
    chmod 0755 "$dir"
    chmod 1777 "$dir/pdf"
    chmod 0710 "$dir/spool"
    chgrp lp "$dir/spool" 2>/dev/null || true
    chmod 1770 "$dir/spool/tmp"
    chgrp lp "$dir/spool/tmp" 2>/dev/null || true

    cat >"$dir/cupsd.conf" <<CONF
LogLevel warn
Listen $dir/cups.sock
Browsing No
DefaultAuthType None
WebInterface No
MaxJobs 0
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerKeychain $dir/ssl
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
FileDevice No
CONF
    cat >"$dir/cups-pdf.conf" <<CONF
Out $dir/pdf
AnonDirName $dir/pdf
Spool $dir/spool/cups-pdf
Label 1
Grp lp
Log $dir/log
LogType 3
UserUMask 0022
AnonUMask 0022
CONF
    mkdir -p "$dir/spool/cups-pdf"

    # The daemon in its own mount namespace, so the backend finds our cups-pdf.conf.
    unshare --mount --propagation private sh -c \
        'mount --bind "$1" /etc/cups/cups-pdf.conf && exec /usr/sbin/cupsd -f -c "$2" -s "$3"' \
        cupsd "$dir/cups-pdf.conf" "$dir/cupsd.conf" "$dir/cups-files.conf" \
        >"$dir/log/cupsd.out" 2>&1 &
    velnora_cups_pid=$!

    export CUPS_SERVER="$dir/cups.sock"
    local tries=0
    until lpstat -r >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ] || ! kill -0 "$velnora_cups_pid" 2>/dev/null; then
            echo "cups.sh: the private cupsd did not start:" >&2
            cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null >&2 || true
            stop_cups
            unset CUPS_SERVER
            return 0
        fi
        sleep 0.1
    done

    lpadmin -p VelnoraPDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
        -D "Velnora PDF" -L "test" >/dev/null
    lpadmin -d VelnoraPDF >/dev/null
    export VELNORA_TEST_PDF_OUT="$dir/pdf"
    export VELNORA_TEST_PRINTER=VelnoraPDF
}

velnora_start_cups
