#!/usr/bin/env bash
# The README's examples of trying the program without hardware. Each example starts the
# simulators it needs (until Ctrl+C) and says what to pick in the program; "remote" sends one
# command as a control system and prints the program's reply.
#
#   tools/try-without-hardware.sh regular|register|modbus|flow|remote
#
# Run it from anywhere after ./run.sh has built devsim and made its working folder, and start the
# program with ./run.sh in another terminal (TESSARIN_RELEASE=Factory ./run.sh for "flow" and
# "remote"). Settings, for running it elsewhere (the tests do): DEVSIM (the devsim command),
# PORTS (the program's ports folder), METER_COM (the multimeter's COM port, 2),
# GATEWAY_PORT (the calibrator gateway's UDP port, 6004), PROGRAM_PORT (the program's
# remote-control port, 6001), LISTEN_PORT (the control system's port, where the program
# answers, 6002). The defaults are the sample's; the program's last choices may differ.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
devsim=${DEVSIM:-$here/build/bin/devsim}
. "$here/tools/work-folder.sh"
ports=${PORTS:-$work_folder/ConfigFile/ports}
meter_com=${METER_COM:-2}
gateway_port=${GATEWAY_PORT:-6004}
program_port=${PROGRAM_PORT:-6001}
listen_port=${LISTEN_PORT:-6002}

usage() {
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
}

if [ $# -ne 1 ] || [ "$1" = --help ] || [ "$1" = -h ]; then
  usage
  [ $# -eq 1 ] && exit 0
  exit 2
fi
if [ ! -x "$devsim" ]; then
  echo "try-without-hardware: $devsim is missing; run ./run.sh once first" >&2
  exit 1
fi
mkdir -p "$ports"

case "$1" in
  regular)
    echo "Regular framing: an Ostra-R transmitter on COM3."
    echo "In the program pick Ostra-R on COM3, press 启动通讯, then 上传 on the configuration tab."
    exec "$devsim" --framing ostra --com 3 --ports "$ports"
    ;;
  register)
    # The Brennik line's own map: a Pt100 range and currents to show, and the write-
    # authorisation codes the "User" release frames its requests with.
    echo "Register framing: a Brennik-R transmitter on COM4."
    echo "In the program pick Brennik-R on COM4, press 启动通讯, then 上传 on the configuration tab."
    exec "$devsim" --framing brennik --com 4 --ports "$ports"
    ;;
  modbus)
    echo "Modbus RTU: a Jask-Pruvo-V on COM5."
    echo "In the program pick Jask-Pruvo-V on COM5, press 启动通讯, then 上传 on the configuration tab."
    exec "$devsim" --framing jask-pruvo --com 5 --ports "$ports"
    ;;
  flow)
    echo "A Lumbo splitter on COM6, a Keithley 2000 multimeter on COM$meter_com and the calibrator's"
    echo "gateway on UDP port $gateway_port."
    echo "In the program (Factory release) pick Lumbo-2 on COM6, press 启动通讯, then 自动标定"
    echo "on the automatic-calibration tab and 开始标定 in the flow assistant."
    trap 'kill $(jobs -p) 2>/dev/null; wait' EXIT
    trap 'exit 0' INT TERM
    # 自动标定 tests the meter first; the Lumbo flow itself reads no meter.
    "$devsim" --framing keithley --com "$meter_com" --ports "$ports" &
    "$devsim" --framing lumbo --com 6 --ports "$ports" &
    # The flow measures each output at 4 and 20 mA (two channels).
    "$devsim" --framing gateway --udp-port "$gateway_port" --values 4.003,19.996,3.998,20.004 &
    # One that ends (a link it would not replace, a port in use) ends the example with its status.
    wait -n
    ;;
  remote)
    # Reads the upper output limit of the shown configuration pages from the device.
    exec "$devsim" --framing client --to "$program_port" --listen "$listen_port" \
      --send '<Step><region>Config</region><actionCommand>UploadToData</actionCommand><targetObject>OutHigh</targetObject></Step>'
    ;;
  *)
    echo "try-without-hardware: unknown example \"$1\"" >&2
    usage >&2
    exit 2
    ;;
esac
