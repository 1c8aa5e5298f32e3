# Shared by the install tests: a scratch folder, failing, and the tools the tests need.
work=$(mktemp -d /tmp/korvane-install.XXXXXX)
trap 'if [ "${keep_work:-0}" = 1 ]; then echo "files kept in $work"; else rm -rf "$work"; fi' EXIT
fail() {
    echo "FAIL: $*"
    keep_work=1
    exit 1
}
need() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
            exit 77
        fi
    done
}
