"""The web build's libjpeg-turbo against the system's, option by option:
web_jpeg_options (natively, and its wasm build under node) prints one line
of digests for each JPEG option of the dialog, the compressed file and the
picture decoded back as the preview decodes it; every line must match. The
sizes are whole blocks, and ones that end inside a block and inside a run of
16 pixels.

    python3 jpeg_options_test.py NATIVE_DRIVER NODE WASM_DRIVER
"""
import os
import subprocess
import sys

SIZES = [(301, 203), (64, 32), (17, 9), (1, 1)]


def cases(command, width, height):
    result = subprocess.run(command + [str(width), str(height)], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed with {result.returncode}: {result.stderr.strip()}")
    return result.stdout.splitlines()


def main():
    native, node, wasm = sys.argv[1:4]
    if not os.path.isfile(wasm):
        raise SystemExit(f"no wasm driver at {wasm}: run scripts/build-web first")
    failures = []
    for width, height in SIZES:
        expected = cases([native], width, height)
        got = cases([node, wasm], width, height)
        if not expected or len(got) != len(expected):
            failures.append(f"{width} x {height}: {len(expected)} native cases, {len(got)} in wasm")
            continue
        failures += [f"{width} x {height}, {want.split(':')[0]}: native {want.split(': ')[1]}, "
                     f"wasm {have.split(': ')[1]}" for want, have in zip(expected, got) if want != have]
    if failures:
        print(f"{len(failures)} cases differ; the first:", *failures[:20], sep="\n")
        return 1
    print(f"every option gives the same bytes, {len(SIZES)} sizes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
