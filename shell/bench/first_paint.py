#!/usr/bin/env python3
"""Cold start of the desktop shell: starts the executable and reports the time from exec to the
first frame in which its window "Quarvel" shows something other than one flat colour (the page's
first paint as a user sees it). Needs an X display (xdotool and xwd). Prints milliseconds."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def window_id() -> str | None:
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quarvel$"],
                       capture_output=True, text=True)
    ids = r.stdout.split()
    return ids[0] if ids else None


def painted(wid: str) -> bool:
    r = subprocess.run(["xwd", "-id", wid, "-silent"], capture_output=True)
    data = r.stdout
    if len(data) < 104:
        return False
    header = int.from_bytes(data[0:4], "big")
    width = int.from_bytes(data[16:20], "big")
    height = int.from_bytes(data[20:24], "big")
    ncolors = int.from_bytes(data[76:80], "big")
    pixels = data[header + 12 * ncolors:]
    if width < 100 or height < 100 or len(pixels) < 16:
        return False
    usable = len(pixels) - len(pixels) % 4
    return pixels[:usable] != pixels[0:4] * (usable // 4)  # more than one colour


def main() -> int:
    exe = sys.argv[1]
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    data = tempfile.mkdtemp(prefix="quarvel-bench-")
    env = dict(os.environ, XDG_DATA_HOME=f"{data}/data", XDG_CACHE_HOME=f"{data}/cache")
    start = time.monotonic()
    proc = subprocess.Popen([exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = None
    try:
        wid = None
        while time.monotonic() - start < timeout and proc.poll() is None:
            wid = wid or window_id()
            if wid and painted(wid):
                result = (time.monotonic() - start) * 1000.0
                break
            time.sleep(0.005)
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(data, ignore_errors=True)
    if result is None:
        print("no paint", flush=True)
        return 1
    print(f"{result:.0f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
