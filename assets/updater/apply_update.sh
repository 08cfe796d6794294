#!/bin/sh
# VELNORA updater: replaces a self-contained installation folder with a verified package and
# starts the new version. Run by the panel as
#   /bin/sh apply_update.sh -PackagePath P -TargetDirectory T -ApplicationPath A -ExpectedSha256 H
#       -ReleaseVersion V -ParentProcessId PID -LogoPath L -ReadySignalPath S [-Rollback]
# Before taking over it checks everything and, on a problem, exits without the ready signal,
# giving the reason on standard error. After the signal it no longer uses the panel's pipes.

set -u

MARKER=".velnora-installation"
START_CHECK_SECONDS=3
PARENT_WAIT_TENTHS=${VELNORA_UPDATER_PARENT_WAIT_TENTHS:-600}
LOG_LIMIT_BYTES=262144
case "$PARENT_WAIT_TENTHS" in ''|*[!0-9]*) PARENT_WAIT_TENTHS=600 ;; esac

fail() {
    printf '%s\n' "$1" >&2
    exit 1
}

PACKAGE="" TARGET="" APPLICATION="" SHA256="" VERSION="" PARENT="" LOGO="" SIGNAL="" ROLLBACK=0
while [ $# -gt 0 ]; do
    case "$1" in
        -PackagePath) [ $# -ge 2 ] || fail "Eksik parametre: $1"; PACKAGE=$2; shift 2 ;;
        -TargetDirectory) [ $# -ge 2 ] || fail "Eksik parametre: $1"; TARGET=$2; shift 2 ;;
        -ApplicationPath) [ $# -ge 2 ] || fail "Eksik parametre: $1"; APPLICATION=$2; shift 2 ;;
        -ExpectedSha256) [ $# -ge 2 ] || fail "Eksik parametre: $1"; SHA256=$2; shift 2 ;;
        -ReleaseVersion) [ $# -ge 2 ] || fail "Eksik parametre: $1"; VERSION=$2; shift 2 ;;
        -ParentProcessId) [ $# -ge 2 ] || fail "Eksik parametre: $1"; PARENT=$2; shift 2 ;;
        -LogoPath) [ $# -ge 2 ] || fail "Eksik parametre: $1"; LOGO=$2; shift 2 ;;
        -ReadySignalPath) [ $# -ge 2 ] || fail "Eksik parametre: $1"; SIGNAL=$2; shift 2 ;;
        -Rollback) ROLLBACK=1; shift ;;
        *) fail "Bilinmeyen parametre: $1" ;;
    esac
done

for value in "$PACKAGE" "$TARGET" "$APPLICATION" "$SHA256" "$VERSION" "$PARENT" "$SIGNAL"; do
    [ -n "$value" ] || fail "Güncelleyici parametreleri eksik."
done
case "$PARENT" in *[!0-9]*) fail "Geçersiz süreç numarası." ;; esac
case "$SHA256" in *[!0-9a-f]*) fail "Geçersiz paket özeti." ;; esac
[ ${#SHA256} -eq 64 ] || fail "Geçersiz paket özeti."
for path in "$PACKAGE" "$TARGET" "$APPLICATION" "$SIGNAL"; do
    case "$path" in /*) ;; *) fail "Yollar tam olmalıdır: $path" ;; esac
done

# The package: present, the expected digest, only relative entries inside the folder.
[ -f "$PACKAGE" ] || fail "Güncelleme paketi bulunamadı."
actual=$(sha256sum "$PACKAGE" 2>/dev/null | cut -d' ' -f1)
[ "$actual" = "$SHA256" ] || fail "Güncelleme paketi doğrulanamadı."
entries=$(unzip -Z1 "$PACKAGE" 2>/dev/null) || fail "Güncelleme paketi okunamadı."
[ -n "$entries" ] || fail "Güncelleme paketi boş."
printf '%s\n' "$entries" | while IFS= read -r entry; do
    case "$entry" in
        /*|*\\*) exit 1 ;;
    esac
    case "/$entry/" in
        */../*) exit 1 ;;
    esac
done || fail "Güncelleme paketi güvenli olmayan dosya yolları içeriyor."

# The target: a self-contained installation folder of the panel, not a system-wide install.
[ -d "$TARGET" ] && [ ! -L "$TARGET" ] || fail "Kurulum klasörü bulunamadı: $TARGET"
TARGET=$(cd "$TARGET" && pwd -P) || fail "Kurulum klasörü okunamadı."
case "$TARGET" in
    /|/usr|/usr/*|/bin|/bin/*|/sbin|/sbin/*|/lib|/lib/*|/lib64|/lib64/*|/etc|/etc/*|/boot|/boot/*|/var/lib|/var/lib/*)
        fail "Sistem genelindeki kurulumlar paket yöneticisiyle güncellenir." ;;
esac
[ -f "$TARGET/$MARKER" ] || fail "Hedef klasör bir VELNORA kurulumu değil."
APP_NAME=$(basename "$APPLICATION")
[ "$(cd "$(dirname "$APPLICATION")" 2>/dev/null && pwd -P)" = "$TARGET" ] || fail "Uygulama kurulum klasöründe değil."
PARENT_DIR=$(dirname "$TARGET")
[ -w "$PARENT_DIR" ] || fail "Kurulum klasörünün üst klasörüne yazılamıyor."
kill -0 "$PARENT" 2>/dev/null || fail "VELNORA süreci bulunamadı."
[ -d "$(dirname "$SIGNAL")" ] || fail "Hazır sinyali klasörü bulunamadı."

# Taking over: from here on nothing is written to the panel's pipes. The log stays bounded: past
# its limit only its newer half is kept.
LOG="$(dirname "$SIGNAL")/apply_update.log"
if [ -f "$LOG" ] && [ "$(wc -c <"$LOG")" -gt "$LOG_LIMIT_BYTES" ]; then
    tail -c $((LOG_LIMIT_BYTES / 2)) "$LOG" >"$LOG.tmp" 2>/dev/null && mv -f "$LOG.tmp" "$LOG"
fi
exec >>"$LOG" 2>&1 </dev/null
echo "$(date -u +%Y-%m-%dT%H:%M:%SZ) $( [ "$ROLLBACK" -eq 1 ] && echo rollback || echo update ) to $VERSION in $TARGET"
: >"$SIGNAL" || exit 1

STAGING="$TARGET.staging"
PREVIOUS="$TARGET.previous"
FAILED="$TARGET.failed"
MOVED=0

# Starts the installed program, its output not in this log; true when it is still running after
# a moment or ended well.
start_program() {
    [ -x "$TARGET/$APP_NAME" ] || return 1
    "$TARGET/$APP_NAME" >/dev/null 2>&1 </dev/null &
    child=$!
    waited=0
    while [ "$waited" -lt $((START_CHECK_SECONDS * 10)) ]; do
        if ! kill -0 "$child" 2>/dev/null; then
            wait "$child"
            return $?
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    return 0
}

# After the signal the panel is gone: a failure puts back what was moved and starts the installed
# program again, so the user is never left without a panel; then it writes the reason.
give_up() {
    if [ "$MOVED" -eq 1 ] && [ -d "$PREVIOUS" ]; then
        if [ -e "$TARGET" ]; then
            rm -rf "$FAILED"
            mv -T "$TARGET" "$FAILED"
        fi
        mv -T "$PREVIOUS" "$TARGET"
    fi
    rm -rf "$STAGING"
    start_program || echo "the installed version did not start"
    echo "$1"
    exit 1
}

tenths=0
while kill -0 "$PARENT" 2>/dev/null; do
    tenths=$((tenths + 1))
    [ "$tenths" -le "$PARENT_WAIT_TENTHS" ] || give_up "the panel did not end in time; nothing was changed"
    sleep 0.1
done

rm -rf "$STAGING"
mkdir "$STAGING" || give_up "the staging folder could not be made; nothing was changed"
unzip -q "$PACKAGE" -d "$STAGING" || give_up "unpacking failed; nothing was changed"
: >"$STAGING/$MARKER" || give_up "the staging folder could not be written; nothing was changed"

rm -rf "$PREVIOUS"
[ ! -e "$PREVIOUS" ] || give_up "the earlier backup could not be removed; nothing was changed"
mv -T "$TARGET" "$PREVIOUS" || give_up "the installation could not be moved aside; nothing was changed"
MOVED=1
mv -T "$STAGING" "$TARGET" || give_up "the new version could not be put in place; the previous one is back"

if start_program; then
    echo "started $VERSION"
    exit 0
fi
give_up "the new version did not start; the previous one is back"
