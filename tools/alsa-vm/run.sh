#!/usr/bin/env bash
# Plays through our ALSA sequencer port on a real kernel sequencer: boots a Debian 12 kernel
# under qemu (software emulation), loads the sound core, the sequencer and its "Midi Through"
# client, and runs alsa_vm_check in an initramfs. Exits 0 when the check passes.
# Needs qemu-system-x86 and busybox-static (not part of tools/deps.sh); the kernel package is
# fetched with apt-get download into the cache folder on first use.
#   tools/alsa-vm/run.sh            (KERNEL_DEB=path.deb to use a kernel package of your own)
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/plectrona-alsa-vm"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$cache"

for tool in qemu-system-x86_64 busybox; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install qemu-system-x86 busybox-static)" >&2; exit 2; }
done
busybox="$(command -v busybox)"
file -L "$busybox" 2>/dev/null | grep -q 'statically linked' || [ ! -x /usr/bin/file ] ||
  { echo "needs a static busybox (busybox-static)" >&2; exit 2; }

# The kernel and its sound modules.
deb="${KERNEL_DEB:-}"
if [ -z "$deb" ]; then
  pkg="$(apt-cache search --names-only '^linux-image-6\.1\.0-[0-9]+-amd64-unsigned$' | cut -d' ' -f1 | sort -V | tail -n1)"
  [ -n "$pkg" ] || { echo "no linux-image-6.1 package known to apt" >&2; exit 2; }
  deb="$(ls "$cache/${pkg}"_*.deb 2>/dev/null | head -n1 || true)"
  if [ -z "$deb" ]; then
    (cd "$cache" && apt-get download "$pkg" 2>/dev/null)
    deb="$(ls "$cache/${pkg}"_*.deb | head -n1)"
  fi
fi
dpkg-deb -x "$deb" "$work/kernel"
kver="$(ls "$work/kernel/lib/modules" | head -n1)"
vmlinuz="$work/kernel/boot/vmlinuz-$kver"
kmod="$work/kernel/lib/modules/$kver/kernel/sound"

# The check program, in a build of its own for this source tree.
build="$cache/build-$(printf '%s' "$src" | md5sum | cut -c1-12)"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$src" -B "$build" -G Ninja -DPLECTRONA_TESTS=OFF -DPLECTRONA_BENCH=OFF -DPLECTRONA_ALSA_VM_CHECK=ON \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j3 --target alsa_vm_check >"$work/build.log" || { cat "$work/build.log" >&2; exit 1; }
program="$build/bin/alsa_vm_check"

# The initramfs: busybox, the modules, the program with its libraries, ALSA's configuration.
root="$work/root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,modules}
cp "$busybox" "$root/bin/busybox"
for applet in sh mount insmod poweroff cat echo sleep; do ln -s busybox "$root/bin/$applet"; done
# Load order: each after what it depends on; snd-hrtimer is the sequencer's default timer, which
# a full system loads on demand.
modules=(soundcore core/snd core/snd-timer core/snd-hrtimer core/snd-seq-device core/seq/snd-seq core/seq/snd-seq-dummy)
for m in "${modules[@]}"; do cp "$kmod/$m.ko" "$root/modules/"; done
cp "$program" "$root/bin/"
ldd "$program" | grep -o '/[^ ]*' | while read -r lib; do
  mkdir -p "$root$(dirname "$lib")"
  cp -L "$lib" "$root$lib"
done
mkdir -p "$root/usr/share"
cp -r /usr/share/alsa "$root/usr/share/"
# shellcheck disable=SC2016,SC2028 # the lines are the guest's, expanded there
{
  echo '#!/bin/sh'
  echo 'mount -t proc proc /proc; mount -t sysfs sys /sys; mount -t devtmpfs dev /dev; mount -t tmpfs tmp /tmp'
  for m in "${modules[@]}"; do echo "insmod /modules/$(basename "$m").ko$([ "$m" = core/seq/snd-seq-dummy ] && echo ' ports=2')"; done
  echo 'sleep 1'
  echo 'echo "kernel $(cat /proc/version)"'
  echo 'echo "sequencer: $(cat /proc/asound/seq/clients 2>/dev/null | grep -c Client) clients; timer: $(cat /proc/asound/timers 2>/dev/null | tr "\\n" " ")"'
  echo 'HOME=/tmp /bin/alsa_vm_check'
  echo 'echo "ALSA-VM-EXIT $?"'
  echo 'poweroff -f'
} >"$root/init"
chmod +x "$root/init"
(cd "$root" && find . | "$busybox" cpio -o -H newc 2>/dev/null | gzip -1) >"$work/initrd.gz"

# The guest's clock counts instructions (-icount), so a busy host slows the guest down instead of
# making its timers late; ALSA_VM_CLOCK=host runs it on the host's clock instead.
clock=(-icount "shift=1,sleep=off")
[ "${ALSA_VM_CLOCK:-}" = host ] && clock=(-smp 2)
timeout 900 qemu-system-x86_64 -accel tcg "${clock[@]}" -m 768 -nographic -no-reboot \
  -kernel "$vmlinuz" -initrd "$work/initrd.gz" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 rdinit=/init" | tee "$work/console.txt" | tr -d '\r' |
  sed -n '/kernel Linux/,$p' | sed 's/^.*kernel Linux/kernel Linux/' | grep -v -e '^\s*$' || true
grep -q 'ALSA-VM-CHECK PASS' "$work/console.txt"
