# Sourced by a script that runs Windows programs under Wine, before it reads
# its arguments: FUSE mounts elsewhere on the machine (another test's mount
# that does not answer, a stick) are none of its business, yet Wine's drive
# and label queries wait for one that does not answer. As root the script
# runs again in a mount namespace of its own without them; nothing outside
# it changes.
if [ -z "${ZF_TRY_OWN_MOUNTS:-}" ] && [ "$(id -u)" = 0 ] &&
    unshare -m --propagation private true 2>/dev/null; then
    ZF_TRY_OWN_MOUNTS=1 exec unshare -m --propagation private "$0" "$@"
fi
if [ -n "${ZF_TRY_OWN_MOUNTS:-}" ]; then
    awk '$3 ~ /^fuse/ { print $2 }' /proc/mounts | tac | while read -r point; do
        umount -l "$(printf '%b' "$point")" 2>/dev/null || true
    done
    unset ZF_TRY_OWN_MOUNTS
fi
